// Writing the directory as a vCard or CSV file.
#pragma once

#include <string>
#include <vector>

// An entry's three texts in UTF-8, as the files hold them.
struct ExportedEntry {
  std::string name;
  std::string number;
  std::string notes;
};

// vCard 3.0, the version phones and mail programs read most widely: one card
// to an entry with FN, N, TEL and NOTE, lines folded at 75 bytes, CR LF.
std::string FormatVcards(const std::vector<ExportedEntry>& entries);

// The header Name,Number,Notes and one row to an entry (RFC 4180, CR LF).
std::string FormatCsv(const std::vector<ExportedEntry>& entries);
