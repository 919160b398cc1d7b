// Writing the directory as a vCard or CSV file. Both carry every entry
// exactly, so that importing the file gives the same directory back; other
// programs read the standard parts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// An entry's three texts in UTF-8 as the directory holds them: blanks at
// their start kept, the number with its no-prefix X.
struct ExportedEntry {
  std::string name;
  std::string number;
  std::string notes;
};

// The vCard property that carries one entry exactly: name;number;notes.
// Grouped with the entry's TEL ("item2.TEL", "item2.X-RINGDECK-ENTRY").
constexpr std::string_view kEntryProperty = "X-RINGDECK-ENTRY";
// A hash of the card's FN, N and NOTE values as the desk wrote them.
constexpr std::string_view kCheckProperty = "X-RINGDECK-CHECK";

// The header of the CSV file; "No Prefix" holds the X (or x) of a number
// dialled without the dial prefix.
constexpr std::string_view kCsvHeader = "Name,Number,Notes,No Prefix";

// Whether the number starts with the desk's no-prefix mark.
bool HasNoPrefixMark(std::string_view number);

// The number as other programs get it in TEL: as the modem is sent it,
// without the no-prefix X and the blanks at either end.
std::string DialledText(std::string_view number);

// A TEL's value as an exact entry's number is matched with it: on one
// line, a text value with its backslash escapes undone, and a tel: URI
// (`uri`, VALUE=uri) without its "tel:".
std::string TelAsDialled(std::string_view value, bool uri);

// A number as a TEL's text value: its commas (an extension's pauses) and
// semicolons escaped, as vCard text is. Programs that read TEL as a list
// cut an unescaped value at its first comma, and the extension with it.
std::string TelText(std::string_view dialled);

// The entries of each card: entries next to each other with the same name
// are one person with several numbers. A blank entry goes with the card
// before it (or the first card), since no program wants an empty contact.
std::vector<std::vector<ExportedEntry>> PersonCards(const std::vector<ExportedEntry>& entries);

// One vCard 3.0 card for one person's entries: its UID when given, FN, N,
// a TEL for each number as dialled, NOTE, and each entry exactly in
// kEntryProperty. Lines folded at 75 bytes, CR LF.
std::string FormatVcard(const std::vector<ExportedEntry>& person, std::string_view uid = {});

// The card's FN: the first name of the person's entries; for entries
// without a name, a number or the notes stand in (other programs drop a
// card whose FN is empty).
std::string CardName(const std::vector<ExportedEntry>& person);

// The parts of FormatVcard, for changing a card another program wrote:
// the FN and N lines of the person's name, and the content line (unfolded,
// without group) that carries an entry exactly.
std::string NameLines(const std::vector<ExportedEntry>& person);
// The NOTE value (escaped): the notes of every entry, each once, a line apiece.
std::string CardNote(const std::vector<ExportedEntry>& person);
std::string EntryLine(const ExportedEntry& entry);

// A content line folded at 75 bytes, ended by CR LF.
std::string Folded(std::string_view line);

// Every person's card, with the UID an export to a vdir gives it (so that
// an address book that imports the file can update its cards later).
std::string FormatVcards(const std::vector<ExportedEntry>& entries);

// The header kCsvHeader and one row to an entry (RFC 4180, CR LF).
std::string FormatCsv(const std::vector<ExportedEntry>& entries);
