#include "contacts/writers.h"

#include <string_view>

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

// Folds a content line at 75 bytes, never inside a UTF-8 sequence; each
// continuation begins with a blank.
std::string Folded(std::string_view line) {
  std::string out;
  std::size_t width = kFoldWidth;
  while (line.size() > width) {
    std::size_t cut = width;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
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

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

}  // namespace

std::string FormatVcards(const std::vector<ExportedEntry>& entries) {
  std::string out;
  for (const ExportedEntry& entry : entries) {
    out += Folded("BEGIN:VCARD");
    out += Folded("VERSION:3.0");
    out += Folded("FN:" + EscapeText(entry.name));
    // 3.0 wants N; a directory name is not split into its parts, so all of
    // it stands as the given name.
    out += Folded("N:;" + EscapeText(entry.name) + ";;;");
    if (!entry.number.empty()) out += Folded("TEL:" + EscapeText(entry.number));
    if (!entry.notes.empty()) out += Folded("NOTE:" + EscapeText(entry.notes));
    out += Folded("END:VCARD");
  }
  return out;
}

std::string FormatCsv(const std::vector<ExportedEntry>& entries) {
  std::string out = "Name,Number,Notes";
  out.append(kLineEnd);
  for (const ExportedEntry& entry : entries) {
    out += CsvField(entry.name) + ',' + CsvField(entry.number) + ',' + CsvField(entry.notes);
    out.append(kLineEnd);
  }
  return out;
}
