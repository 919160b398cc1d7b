// Contacts become directory entries: converted to CP437, cut to the field
// widths, added after the entries already there.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "contacts/contact.h"
#include "contacts/exported_entry.h"
#include "stored/directory.h"

struct ImportCounts {
  int imported = 0;
  int withoutNumber = 0;   // cards or rows the file had without a number
  int notNumbers = 0;      // values in a number's place that hold no phone number
  int cut = 0;             // texts longer than their field
  int duplicates = 0;      // already in the directory
  int transliterated = 0;  // contacts with texts written in Latin letters
  int unknown = 0;         // contacts with characters nothing fits, now "?"
  int shortened = 0;       // contacts whose name was shortened to fit
  int pictographs = 0;     // contacts whose name lost its emoji
  // "line 12, Дмитрий Иванов: name transliterated: "Dmitrij Ivanov"", one
  // for each thing a contact's reading or conversion changed or left out.
  std::vector<std::string> remarks;
  // "line 40, Ann Lee, 555 0100": the entries past the 1000th.
  std::vector<std::string> leftOut;
};

// Adds an entry for every number of every contact, after the table's
// entries; a table of one blank entry (a new desk's) is replaced. A
// contact without a name is named by its organisation. The notes are the
// number's type, then the note, the company and the e-mail address, as far
// as they fit. An entry already there (the same name and number; for an
// exact entry, the same record) is skipped.
ImportCounts AddContacts(DirectoryTable& table, const ContactsRead& read);

// AddContacts one contact at a time, as a reader hands them over: what
// lets an import keep of a big file only what the directory and its
// summary take. Finish once the file is read, with what its reader counted.
class ContactsImport {
 public:
  explicit ContactsImport(DirectoryTable& table);
  void Add(const Contact& contact);
  ImportCounts Finish(const ContactsRead& read);

 private:
  void Place(const Contact& contact, const DirectoryEntry& entry, bool duplicate, int cut);

  DirectoryTable& table_;
  ImportCounts counts_;
  std::unordered_set<std::string> present_;  // name and number
  std::unordered_set<std::string> before_;   // whole records
};

// The entries the contacts of `read` make on their own (as AddContacts
// would add them to an empty directory), with what making them did.
std::vector<DirectoryEntry> EntriesOf(const ContactsRead& read, ImportCounts& counts);

// The table's entries in UTF-8 for writing out; none for a new desk's one
// blank entry.
std::vector<ExportedEntry> ExportEntries(const DirectoryTable& table);
ExportedEntry ExportedOf(const DirectoryEntry& entry);
