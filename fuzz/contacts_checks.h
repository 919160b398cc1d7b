// What the contact targets check once a file is read: the import keeps the
// table whole, its records free of control bytes and every number it was
// given accounted for; and a directory exported as vCard and as CSV and
// imported again is the same directory, exported again the same files
// (through vCard, where every number is one a dial string may hold).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "contacts/contact.h"
#include "contacts/csv.h"
#include "contacts/directory_import.h"
#include "contacts/vcard.h"
#include "fuzz_check.h"
#include "stored/directory.h"

inline bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

inline std::unique_ptr<DirectoryTable> ImportedTable(const ContactsRead& read) {
  auto table = std::make_unique<DirectoryTable>();
  const ImportCounts counts = AddContacts(*table, read);
  FUZZ_CHECK(table->count >= 1 && table->count <= kMaxEntries, "count out of 1-1000");
  std::size_t given = 0;
  for (const Contact& contact : read.contacts)
    given += contact.phones.size() + contact.exact.size();
  const std::size_t placed =
      static_cast<std::size_t>(counts.imported + counts.duplicates) + counts.leftOut.size();
  FUZZ_CHECK(placed == given, "a number neither imported nor counted");
  for (int i = 1; i <= table->count; ++i) {
    // A line break would split PHONELIS's fixed-width lines.
    for (char c : table->Entry(i).record)
      FUZZ_CHECK(!IsControl(c), "a control byte in an imported entry");
  }
  return table;
}

inline void CheckSameTable(const DirectoryTable& a, const DirectoryTable& b, const char* what) {
  FUZZ_CHECK(a.count == b.count, what);
  for (int i = 1; i <= a.count; ++i) FUZZ_CHECK(a.Entry(i) == b.Entry(i), what);
}

// The export writes a control byte as a blank, so a directory that holds
// one (only a PHONELIS from elsewhere can) is not the one that comes back.
inline void CheckExportedAndImportedAgain(const DirectoryTable& table) {
  for (int i = 1; i <= table.count; ++i)
    for (char c : table.Entry(i).record)
      if (IsControl(c)) return;
  const std::vector<ExportedEntry> entries = ExportEntries(table);
  const std::string vcards = FormatVcards(entries);
  const ContactsRead cards = ReadVcards(vcards);
  FUZZ_CHECK(cards.Ok(), "the vCard export does not read back");
  const auto fromCards = ImportedTable(cards);
  // A card's exact entry carries only a number a dial string may hold;
  // another comes back as its TEL reads (the CSV file keeps it exactly).
  bool dialable = true;
  for (const ExportedEntry& e : entries) dialable = dialable && IsDialable(DialledText(e.number));
  if (dialable) {
    CheckSameTable(table, *fromCards, "exported as vCard and imported: not the same directory");
    FUZZ_CHECK(FormatVcards(ExportEntries(*fromCards)) == vcards,
               "exported again: another vCard file");
  }

  const std::string rows = FormatCsv(entries);
  const ContactsRead read = ReadCsvContacts(rows);
  FUZZ_CHECK(read.Ok(), "the CSV export does not read back");
  const auto fromRows = ImportedTable(read);
  CheckSameTable(table, *fromRows, "exported as CSV and imported: not the same directory");
  FUZZ_CHECK(FormatCsv(ExportEntries(*fromRows)) == rows, "exported again: another CSV file");
}

// What reading and converting each contact changed or left out is told
// whether or not the directory has room for it (past the 1000th, an
// entry's notes are converted only where that may tell something).
inline void CheckRemarksWithoutRoom(const ContactsRead& read) {
  auto empty = std::make_unique<DirectoryTable>();
  const ImportCounts roomy = AddContacts(*empty, read);
  auto full = std::make_unique<DirectoryTable>();
  full->count = kMaxEntries;
  for (int i = 1; i <= kMaxEntries; ++i) full->Entry(i).SetName("\x01" + std::to_string(i));
  const ImportCounts cramped = AddContacts(*full, read);
  FUZZ_CHECK(cramped.imported == 0 && cramped.remarks == roomy.remarks &&
                 cramped.transliterated == roomy.transliterated &&
                 cramped.unknown == roomy.unknown && cramped.shortened == roomy.shortened &&
                 cramped.pictographs == roomy.pictographs,
             "a full directory tells another story of the same contacts");
}

inline void CheckContactsRead(const ContactsRead& read) {
  FUZZ_CHECK(read.Ok() == (read.errorLine == 0),
             "a fault without its line, or a line without a fault");
  if (!read.Ok()) return;
  CheckRemarksWithoutRoom(read);
  CheckExportedAndImportedAgain(*ImportedTable(read));
}
