#include "contacts/formats.h"

#include <algorithm>

#include "codes/ascii_case.h"
#include "contacts/csv.h"
#include "contacts/vcard.h"

namespace {

// A CSV file's own charset changes nothing in reading it.
ContactsRead ReadCsv(std::string_view utf8, bool /*converted*/, const ContactSink& sink) {
  return ReadCsvContacts(utf8, sink);
}

bool Holds(const std::vector<std::string_view>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

const std::vector<ContactsFormat>& ContactsFormats() {
  static const std::vector<ContactsFormat> kFormats = {
      {{"vcard", "vcf"}, {".vcf", ".vcard"}, ReadVcards, FormatVcards, "card", "cards"},
      {{"csv"}, {".csv"}, ReadCsv, FormatCsv, "row", "rows"},
      // The tab-separated "Unicode Text" of mail programs and spreadsheets
      // (Outlook names it contacts.txt), read as CSV is (the reader tells
      // the separator); an export to such a name would be taken for text
      // of another kind.
      {{}, {".txt", ".tsv", ".tab"}, ReadCsv, nullptr, "row", "rows"},
  };
  return kFormats;
}

const ContactsFormat* FormatNamed(std::string_view name) {
  const std::string lower = AsciiLower(name);
  for (const ContactsFormat& format : ContactsFormats()) {
    if (Holds(format.names, lower)) return &format;
  }
  return nullptr;
}

const ContactsFormat* FormatOfExtension(std::string_view extension, bool writing) {
  for (const ContactsFormat& format : ContactsFormats()) {
    if ((format.write || !writing) && Holds(format.extensions, extension)) return &format;
  }
  return nullptr;
}

std::string FormatChoices(std::string_view lead) {
  std::string choices;
  for (const ContactsFormat& format : ContactsFormats()) {
    if (format.names.empty()) continue;
    if (!choices.empty()) choices += " or ";
    choices.append(lead).append(format.names.front());
  }
  return choices;
}
