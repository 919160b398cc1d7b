// What the contact readers' targets check after a file is read: the
// import keeps the table whole and its records free of control bytes, and
// the directory it made, exported as vCard and as CSV and imported again,
// is the same directory.
#pragma once

#include <memory>
#include <string>

#include "contacts/contact.h"
#include "contacts/csv_reader.h"
#include "contacts/directory_import.h"
#include "contacts/vcard_reader.h"
#include "contacts/writers.h"
#include "stored/directory.h"
#include "fuzz_check.h"
#include "codes/ascii_case.h"

// What comes back from a file as it went into it. An entry without a
// number is written as a card or row that the import skips; the readers
// take a number that begins with "tel:" as a URI and one that holds " ::: "
// as several numbers (a cell of a Google export), and nothing a writer puts
// into its file escapes that.
inline bool ComesBackAsWritten(std::string_view number) {
  return !number.empty() && AsciiUpper(number.substr(0, 4)) != "TEL:" &&
         number.find(" ::: ") == std::string_view::npos;
}

inline std::unique_ptr<DirectoryTable> ImportedTable(const ContactsRead& read) {
  auto table = std::make_unique<DirectoryTable>();
  const ImportCounts counts = AddContacts(*table, read);
  FUZZ_CHECK(table->count >= 1 && table->count <= kMaxEntries, "count out of 1-1000");
  std::size_t phones = 0;
  for (const Contact& contact : read.contacts) phones += contact.phones.size();
  FUZZ_CHECK(static_cast<std::size_t>(counts.imported + counts.duplicates + counts.leftOut) ==
                 phones,
             "a number neither imported nor counted");
  for (int i = 1; i <= table->count; ++i) {
    for (char c : table->Entry(i).record) {
      const auto byte = static_cast<unsigned char>(c);
      // A line break would split PHONELIS's fixed-width lines.
      FUZZ_CHECK(byte >= 32 && byte != 127, "a control byte in an imported entry");
    }
  }
  return table;
}

inline void CheckSameTable(const DirectoryTable& a, const DirectoryTable& b, const char* what) {
  FUZZ_CHECK(a.count == b.count, what);
  for (int i = 1; i <= a.count; ++i) FUZZ_CHECK(a.Entry(i) == b.Entry(i), what);
}

inline void CheckExportedAndImportedAgain(const DirectoryTable& table) {
  for (int i = 1; i <= table.count; ++i)
    if (!table.Entry(i).HasNumber()) return;
  const std::vector<ExportedEntry> entries = ExportEntries(table);
  for (const ExportedEntry& entry : entries)
    if (!ComesBackAsWritten(entry.number)) return;
  const ContactsRead vcards = ReadVcards(FormatVcards(entries));
  FUZZ_CHECK(vcards.Ok(), "the vCard export does not read back");
  CheckSameTable(table, *ImportedTable(vcards), "exported as vCard and imported: not the same");
  const ContactsRead rows = ReadCsvContacts(FormatCsv(entries));
  FUZZ_CHECK(rows.Ok(), "the CSV export does not read back");
  CheckSameTable(table, *ImportedTable(rows), "exported as CSV and imported: not the same");
}

inline void CheckContactsRead(const ContactsRead& read) {
  FUZZ_CHECK(read.Ok() == (read.errorLine == 0), "a fault without its line, or a line without a fault");
  if (!read.Ok()) return;
  CheckExportedAndImportedAgain(*ImportedTable(read));
}
