// A contact as a vCard or CSV file gives it, its texts in UTF-8, before it
// becomes directory entries.
#pragma once

#include <string>
#include <vector>

struct Phone {
  std::string number;
  std::string type;  // such as "CELL" or "WORK/FAX"; empty when the file gives none
};

struct Contact {
  std::string name;
  std::vector<Phone> phones;
  std::string note;
  std::string organization;
  std::string email;
};

// What a reader made of a whole file: the contacts with a number, how many
// had none, or the first fault in the file and its line (counted from 1).
struct ContactsRead {
  std::vector<Contact> contacts;
  int withoutNumber = 0;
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
