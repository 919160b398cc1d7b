// vCard files: read as phones and mail programs write them (versions 2.1,
// 3.0 and 4.0, several cards to a file, folded lines, quoted-printable
// values and CHARSET parameters, escaped commas and semicolons, groups), and
// written as 3.0 cards that carry every entry exactly, so that importing
// the file gives the same directory back; other programs read the standard
// parts.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"
#include "contacts/exported_entry.h"

// The vCard property that carries one entry exactly: name;number;notes.
// Grouped with the entry's TEL ("item2.TEL", "item2.X-RINGDECK-ENTRY").
constexpr std::string_view kEntryProperty = "X-RINGDECK-ENTRY";
// A hash of the card's FN, N and NOTE values as the desk wrote them.
constexpr std::string_view kCheckProperty = "X-RINGDECK-CHECK";

// The cards of a whole file (UTF-8 unless a value names its charset; when
// `converted`, the file was converted to UTF-8 from its own charset, and a
// CHARSET then applies only to quoted-printable bytes). Of a card it takes
// UID, FN (else N as given name and family name), every TEL with its types or
// its Apple label (X-ABLabel of its group), the first NOTE, ORG and EMAIL,
// and the entries the desk's own export wrote; a card inside a card (2.1's
// AGENT) is passed over. With a `sink`, each contact goes there once its
// END:VCARD is read.
ContactsRead ReadVcards(std::string_view bytes, bool converted = false,
                        const ContactSink& sink = {});

// Whether a number (as TEL carries it) may stand as a card's exact entry
// holds it: only what a dial string holds, nothing a modem would take as a
// command of its own (";"). Any other number is read as its TEL reads.
bool IsDialable(std::string_view number);

// One content line of a card as the file holds it (its folded lines, its
// line end), with its property's group and name in upper case and its value
// unfolded: what a change to one property of a card keeps of the others.
// A line without a colon has no name.
struct CardLine {
  std::string_view raw;
  std::string head;  // unfolded, up to the colon: group, name and parameters
  std::string group;
  std::string name;
  std::string value;
};
std::vector<CardLine> CardLines(std::string_view bytes);

// The value of the first line of `bytes` whose property is `name` (upper
// case; of any group), unfolded, as CardLines gives it; none when no line
// has that name. Only that line's value is copied.
std::optional<std::string> FirstCardValue(std::string_view bytes, std::string_view name);

// The card (one whole card, as the desk writes it) with the desk's check
// in kCheckProperty before its END:VCARD: what tells a reader that FN, N
// and NOTE still say what the desk wrote, so that its exact entries stand.
std::string WithCardCheck(std::string_view card);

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

// The name a person's card goes by: the first entry's that has one.
std::string PersonNameOf(const std::vector<ExportedEntry>& person);

// A person's UID as this desk gives it: "rdk14-" and 16 hex digits made
// from the name, so that the same person gets it again on every export,
// then "-2", "-3" ... while `taken` holds it.
std::string PersonUid(std::string_view name, const std::set<std::string>& taken);
