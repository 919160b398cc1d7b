// CSV files as RFC 4180 has them (quoted fields holding commas, doubled
// quotes and line breaks): read with the header row of the common contact
// exports (a name column or first and last name columns, phone columns, and
// the notes, company and e-mail columns), and written with the desk's own
// header, every entry exactly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"
#include "contacts/exported_entry.h"

// The header of the CSV file; "No Prefix" holds the X (or x) of a number
// dialled without the dial prefix.
constexpr std::string_view kCsvHeader = "Name,Number,Notes,No Prefix";

struct CsvRecord {
  int line = 0;  // where the record begins
  std::vector<std::string> fields;
};

// The records of a whole file, its fields parted by commas, or by
// semicolons or tabs when its first line holds more of those; false with `read`'s
// fault set at the first field that breaks the quoting rules. Empty lines
// are no record.
bool ReadCsvRecords(std::string_view bytes, std::vector<CsvRecord>& records, ContactsRead& read);

// The contacts of a CSV file (UTF-8) with its header row. The desk's own
// export (its header kCsvHeader) gives its entries exactly. With a `sink`,
// each contact goes there as its row is read.
ContactsRead ReadCsvContacts(std::string_view bytes, const ContactSink& sink = {});

// The header kCsvHeader and one row to an entry (RFC 4180, CR LF).
std::string FormatCsv(const std::vector<ExportedEntry>& entries);
