// Contacts become directory entries: converted to CP437, cut to the field
// widths, added after the entries already there.
#pragma once

#include <vector>

#include "contacts/contact.h"
#include "contacts/writers.h"
#include "stored/directory.h"

struct ImportCounts {
  int imported = 0;
  int withoutNumber = 0;  // cards or rows the file had without a number
  int cut = 0;            // texts longer than their field
  int duplicates = 0;     // name and number both in the directory already
  int leftOut = 0;        // numbers past the 1000th entry
};

// Adds an entry for every number of every contact, after the table's
// entries; a table of one blank entry (a new desk's) is replaced. The notes
// are the number's type, then the note, the company and the e-mail address,
// as far as they fit.
ImportCounts AddContacts(DirectoryTable& table, const ContactsRead& read);

// The table's entries in UTF-8 for writing out; blank entries are left out.
std::vector<ExportedEntry> ExportEntries(const DirectoryTable& table);
