// The vCard and CSV writers over entries of any bytes. Writing ends, and
// no vCard line is longer than 75 bytes; entries as the directory's export
// gives them read back from either file exactly as they were written (from
// a vCard, those whose numbers a dial string may hold: a card's exact entry
// never carries another).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"
#include "contacts/csv.h"
#include "contacts/vcard.h"
#include "contacts_checks.h"
#include "fuzz_check.h"
#include "text/text_conversion.h"

namespace {

// The input's texts, separated by zero bytes, three to an entry.
std::vector<ExportedEntry> Entries(std::string_view bytes) {
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    texts.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  std::vector<ExportedEntry> entries;
  for (std::size_t i = 0; i < texts.size(); i += 3) {
    ExportedEntry e;
    e.name = texts[i];
    if (i + 1 < texts.size()) e.number = texts[i + 1];
    if (i + 2 < texts.size()) e.notes = texts[i + 2];
    entries.push_back(e);
  }
  return entries;
}

// What the directory's export hands the writers: valid UTF-8 without
// control characters or a blank at its end (the field's padding).
bool AsExported(const ExportedEntry& e) {
  for (const std::string* text : {&e.name, &e.number, &e.notes}) {
    if (!IsValidUtf8(*text) || (!text->empty() && text->back() == ' ')) return false;
    for (char c : *text)
      if (IsControl(c)) return false;
  }
  return true;
}

void CheckLines(const std::string& vcards) {
  std::size_t start = 0;
  while (start < vcards.size()) {
    std::size_t end = vcards.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos, "a vCard line without CR LF");
    FUZZ_CHECK(end - start <= 75, "a vCard line longer than 75 bytes");
    start = end + 2;
  }
}

// Every entry comes back exactly, in its order, whichever cards hold it.
void CheckReadBack(const ContactsRead& read, const std::vector<ExportedEntry>& entries,
                   const char* what) {
  FUZZ_CHECK(read.Ok(), what);
  std::vector<ExactEntry> back;
  for (const Contact& c : read.contacts) back.insert(back.end(), c.exact.begin(), c.exact.end());
  FUZZ_CHECK(back.size() == entries.size(), what);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FUZZ_CHECK(back[i].name == entries[i].name && back[i].number == entries[i].number &&
                   back[i].notes == entries[i].notes,
               what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<ExportedEntry> entries =
      Entries(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string vcards = FormatVcards(entries);
  CheckLines(vcards);
  const std::string rows = FormatCsv(entries);
  for (const ExportedEntry& e : entries)
    if (!AsExported(e)) return 0;
  bool dialable = true;
  for (const ExportedEntry& e : entries) dialable = dialable && IsDialable(DialledText(e.number));
  if (dialable)
    CheckReadBack(ReadVcards(vcards), entries, "written as vCard and read: not the same");
  CheckReadBack(ReadCsvContacts(rows), entries, "written as CSV and read: not the same");
  return 0;
}
