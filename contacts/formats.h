// The formats of the files rdk14-contacts reads and writes, one row each:
// what --format calls it, the extensions that tell it, its reader and its
// writer. A new format is a row of the table in formats.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"
#include "contacts/exported_entry.h"

struct ContactsFormat {
  // What --format takes for it, in lower case; the first is the one the
  // messages offer. A format without one is told by its extensions alone.
  std::vector<std::string_view> names;
  std::vector<std::string_view> extensions;  // in lower case, with the dot
  // The contacts of a whole file made UTF-8 (`converted` from a charset
  // of its own, where a vCard value's CHARSET then means less), each handed
  // to the sink as it is read when there is one.
  ContactsRead (*read)(std::string_view utf8, bool converted, const ContactSink& sink);
  // The whole file of the entries; none for a format that is only read.
  std::string (*write)(const std::vector<ExportedEntry>& entries);
  // What a summary counts of a file: "2 cards without a number skipped".
  const char* record;
  const char* records;
};

const std::vector<ContactsFormat>& ContactsFormats();

// The format --format `name` gives (in any case); none for a name no
// format has.
const ContactsFormat* FormatNamed(std::string_view name);

// The format a file's extension (in lower case, with its dot) tells; for
// `writing`, only the formats that are written. None when no format has it.
const ContactsFormat* FormatOfExtension(std::string_view extension, bool writing);

// The names --format takes, the first of each format, `lead` before each
// and parted by " or ": "vcard or csv", "--format vcard or --format csv".
std::string FormatChoices(std::string_view lead);
