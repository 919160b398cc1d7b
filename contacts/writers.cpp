/*
 * Turns directory entries into vCard or CSV text. For vCards, PersonCards first groups
 * neighbouring entries into persons, and FormatVcard then writes each group, putting the readable
 * values (trimmed, without the no-prefix mark) beside an untrimmed copy of the entry. The CSV path
 * does no grouping and writes one row per entry in the order given. Escaping comes before folding,
 * so that Folded measures the bytes that are really written.
 */
#include "contacts/writers.h"

#include <algorithm>
#include <set>

#include "codes/ascii_case.h"
#include "contacts/text_conversion.h"
#include "contacts/vdir.h"
#include "contacts/vcard_reader.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kFoldWidth = 75;

std::string EscapeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

// Folds a content line at 75 bytes, never inside a UTF-8 sequence; each
// continuation begins with a blank. Text that is no UTF-8 (a run of
// continuation bytes as long as the line) is cut where the width ends.
std::string Folded(std::string_view line) {
  // The blank that opens a continuation counts towards its width, so later pieces hold 74 bytes: a
  // 160-byte ASCII line is cut into 75, 74 and 11.
  std::string out;
  std::size_t width = kFoldWidth;
  while (line.size() > width) {
    // line[cut] would be the first byte of the next piece. While it is a continuation byte
    // (10xxxxxx) the cut moves back, so the whole character goes to the next line.
    std::size_t cut = width;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    if (cut == 0) cut = width;
    out.append(line.substr(0, cut));
    out.append(kLineEnd);
    out += ' ';
    line.remove_prefix(cut);
    width = kFoldWidth - 1;
  }
  out.append(line);
  out.append(kLineEnd);
  return out;
}

namespace {

// Quotes a field only when it holds a comma, a quote or a line break, and doubles inner quotes:
// Lee, "Al" becomes "Lee, ""Al""".
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool IsBlank(const ExportedEntry& entry) {
  return Trimmed(entry.name).empty() && Trimmed(entry.number).empty() &&
         Trimmed(entry.notes).empty();
}

}  // namespace

std::string CardName(const std::vector<ExportedEntry>& person) {
  for (const ExportedEntry& entry : person) {
    // All three texts of one entry are tried before the next entry, so an earlier entry's number
    // comes before a later entry's name.
    for (const std::string& text :
         {Trimmed(entry.name), DialledText(entry.number), Trimmed(entry.notes)}) {
      if (!text.empty()) return text;
    }
  }
  return "-";
}

std::string CardNote(const std::vector<ExportedEntry>& person) {
  std::vector<std::string> notes;
  for (const ExportedEntry& entry : person) {
    std::string text = Trimmed(entry.notes);
    // Compared after trimming, so notes that differ only in outer blanks are written once.
    if (!text.empty() && std::find(notes.begin(), notes.end(), text) == notes.end()) {
      notes.push_back(text);
    }
  }
  std::string note;
  // The \n between notes is added after escaping; escaped with them, its backslash would be
  // doubled and no longer mean a line break.
  for (const std::string& text : notes) note += (note.empty() ? "" : "\\n") + EscapeText(text);
  return note;
}

bool HasNoPrefixMark(std::string_view number) {
  return !number.empty() && (number[0] == 'X' || number[0] == 'x');
}

std::string DialledText(std::string_view number) {
  return Trimmed(HasNoPrefixMark(number) ? number.substr(1) : number);
}

std::string TelAsDialled(std::string_view value, bool uri) {
  std::string text = SingleLine(value);
  // A URI has no text escapes, so it returns before the unescaping below.
  if (uri) {
    if (text.size() >= 4 && AsciiLower(text.substr(0, 4)) == "tel:") text.erase(0, 4);
    return text;
  }
  std::string unescaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a backslash before a comma, semicolon or backslash is dropped: 555\,12 gives 555,12,
    // while any other backslash stays.
    if (text[i] == '\\' && i + 1 < text.size() &&
        std::string_view(",;\\").find(text[i + 1]) != std::string_view::npos) {
      ++i;
    }
    unescaped += text[i];
  }
  return unescaped;
}

std::string TelText(std::string_view dialled) {
  return EscapeText(dialled);
}

std::vector<std::vector<ExportedEntry>> PersonCards(const std::vector<ExportedEntry>& entries) {
  std::vector<std::vector<ExportedEntry>> cards;
  std::vector<ExportedEntry> leadingBlanks;
  for (const ExportedEntry& entry : entries) {
    if (IsBlank(entry)) {
      (cards.empty() ? leadingBlanks : cards.back()).push_back(entry);
      continue;
    }
    // The comparison is with the last entry put in a card, blank ones included, so a blank entry
    // between two of the same name starts a new card.
    const ExportedEntry* last = cards.empty() ? nullptr : &cards.back().back();
    bool samePerson = last && !Trimmed(entry.name).empty() && last->name == entry.name;
    if (!samePerson) cards.emplace_back();
    // The card just begun is still empty here, so the leading blanks move in ahead of its first
    // entry and the directory's order is kept.
    if (cards.size() == 1 && !leadingBlanks.empty()) {
      cards.front() = std::move(leadingBlanks);
      // A moved-from vector has no promised content, and the test after the loop relies on this
      // one being empty.
      leadingBlanks.clear();
    }
    cards.back().push_back(entry);
  }
  // Reached only when every entry was blank; they share one card, which CardName calls "-".
  if (!leadingBlanks.empty()) cards.push_back(std::move(leadingBlanks));
  return cards;
}

// The three texts go in untrimmed and with the X kept. Escaping leaves the two separators as the
// only bare semicolons: the name Lee;Ann becomes Lee\;Ann.
std::string EntryLine(const ExportedEntry& entry) {
  return std::string(kEntryProperty) + ":" + EscapeText(entry.name) + ";" +
         EscapeText(entry.number) + ";" + EscapeText(entry.notes);
}

std::string NameLines(const std::vector<ExportedEntry>& person) {
  std::string name = EscapeText(CardName(person));
  // 3.0 wants N; a directory name is not split into its parts, so all of
  // it stands as the given name.
  return Folded("FN:" + name) + Folded("N:;" + name + ";;;");
}

std::string FormatVcard(const std::vector<ExportedEntry>& person, std::string_view uid) {
  std::string out = Folded("BEGIN:VCARD") + Folded("VERSION:3.0");
  if (!uid.empty()) out += Folded("UID:" + EscapeText(uid));
  out += NameLines(person);
  int item = 0;
  for (const ExportedEntry& entry : person) {
    std::string dialled = DialledText(entry.number);
    // A number that is empty, or only the mark and blanks, gets no TEL; its entry line stands
    // without a group and uses up no item number.
    if (dialled.empty()) {
      out += Folded(EntryLine(entry));
      continue;
    }
    // As dialled: other programs dial or show the value as it stands.
    std::string group = "item" + std::to_string(++item) + ".";
    out += Folded(group + "TEL:" + TelText(dialled)) + Folded(group + EntryLine(entry));
  }
  std::string note = CardNote(person);
  if (!note.empty()) out += Folded("NOTE:" + note);
  return WithCardCheck(out + Folded("END:VCARD"));
}

std::string FormatVcards(const std::vector<ExportedEntry>& entries) {
  std::string out;
  std::set<std::string> uids;
  for (const std::vector<ExportedEntry>& person : PersonCards(entries)) {
    std::string uid = PersonUid(PersonNameOf(person), uids);
    // Added before the next person, so that PersonUid is handed every UID already given out in
    // this file.
    uids.insert(uid);
    out += FormatVcard(person, uid);
  }
  return out;
}

std::string FormatCsv(const std::vector<ExportedEntry>& entries) {
  std::string out(kCsvHeader);
  out.append(kLineEnd);
  for (const ExportedEntry& entry : entries) {
    // The mark moves to its own column in the case it had, and blanks stay: X555 gives 555 and X,
    // so the two columns together restore the number.
    bool mark = HasNoPrefixMark(entry.number);
    std::string_view number = entry.number;
    out += CsvField(entry.name) + ',' + CsvField(mark ? number.substr(1) : number) + ',' +
           CsvField(entry.notes) + ',' + (mark ? entry.number.substr(0, 1) : "");
    out.append(kLineEnd);
  }
  return out;
}
