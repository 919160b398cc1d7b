// A contact as a vCard or CSV file gives it, its texts in UTF-8, before it
// becomes directory entries.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Phone {
  std::string number;  // as a modem dials it (see text/dial_number.h)
  std::string type;    // such as "CELL" or "WORK/FAX"; empty when the file gives none
};

// A directory entry as the desk's own export wrote it, to be restored as it
// was: blanks at its start, headings without a number and numbers the desk
// holds as they are typed, the no-prefix X among them.
struct ExactEntry {
  std::string name;
  std::string number;
  std::string notes;
};

struct Contact {
  int line = 0;      // where its card or row begins
  std::string file;  // the file it came from, where many files are read as one
  std::string uid;   // a vCard's UID; empty when it has none
  std::string name;
  // The name as its owner reads it, family name first, where the file gives
  // it (a phonetic name, a SORT-AS, a kana N): what names a contact whose
  // name is in kanji, which no transliteration reads right.
  std::string reading;
  std::vector<Phone> phones;
  std::string note;
  std::string organization;
  std::string email;
  std::vector<ExactEntry> exact;     // before `phones`, in their order
  std::vector<std::string> remarks;  // what reading it left out, for the summary
};

// Where a reader hands each contact with a number as soon as its card or
// row is read, for a big file whose contacts need not all be held at once
// (an import keeps only the entries that fit the directory). The contact
// may be moved from.
using ContactSink = std::function<void(Contact&)>;

// What a reader made of a whole file: the contacts with a number (none
// kept when a sink took them), how many had none, or the first fault in the
// file and its line (counted from 1). A sink may have been handed contacts
// before the fault.
struct ContactsRead {
  std::vector<Contact> contacts;
  int withoutNumber = 0;
  int notNumbers = 0;  // values in a number's place that hold no phone number
  int errorLine = 0;
  std::string error;

  bool Ok() const { return error.empty(); }
};

inline ContactsRead FormatFault(int line, std::string message) {
  ContactsRead read;
  read.errorLine = line;
  read.error = std::move(message);
  return read;
}

// Where the contact is, for the summary: "line 12", or its file.
inline std::string WhereIs(const Contact& contact) {
  return contact.file.empty() ? "line " + std::to_string(contact.line) : contact.file;
}

// Where a contact goes once read: to the sink or the ones with a number,
// or counted.
inline void AddRead(ContactsRead& read, Contact&& contact, const ContactSink& sink) {
  if (contact.phones.empty() && contact.exact.empty()) {
    ++read.withoutNumber;
  } else if (sink) {
    sink(contact);
  } else {
    read.contacts.push_back(std::move(contact));
  }
}

constexpr const char* kNotUtf8 =
    "the text is not UTF-8 (give the file's charset, e.g. --charset WINDOWS-1252)";
