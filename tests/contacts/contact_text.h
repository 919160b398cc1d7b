// Contacts as one line of text each, so that a table of cases can give the
// whole expected result and a failure shows all of it.
#pragma once

#include <initializer_list>
#include <string>

#include "contacts/contact.h"

// "name|number:TYPE number:TYPE|note|organization|email", one per contact,
// each exact entry below it as "  =name|number|notes" and each remark as
// "  !remark"; then "+N without a number" and "+N no phone number" when
// there were some, or "line N: error".
inline std::string ContactText(const ContactsRead& read) {
  if (!read.Ok()) return "line " + std::to_string(read.errorLine) + ": " + read.error;
  std::string text;
  for (const Contact& c : read.contacts) {
    text += c.name + "|";
    for (std::size_t i = 0; i < c.phones.size(); ++i) {
      text += (i ? " " : "") + c.phones[i].number + ":" + c.phones[i].type;
    }
    text += "|" + c.note + "|" + c.organization + "|" + c.email + "\n";
    for (const ExactEntry& e : c.exact)
      text += "  =" + e.name + "|" + e.number + "|" + e.notes + "\n";
    for (const std::string& remark : c.remarks) text += "  !" + remark + "\n";
  }
  if (read.withoutNumber > 0)
    text += "+" + std::to_string(read.withoutNumber) + " without a number\n";
  if (read.notNumbers > 0) text += "+" + std::to_string(read.notNumbers) + " no phone number\n";
  return text;
}

// A card as a server hands it out: LF line ends, no TEL groups.
inline std::string ServerCard(const std::string& uid, std::initializer_list<std::string> lines) {
  std::string bytes = "BEGIN:VCARD\nVERSION:3.0\nUID:" + uid + "\n";
  for (const std::string& line : lines) bytes += line + "\n";
  return bytes + "END:VCARD\n";
}
