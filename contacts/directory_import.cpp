#include "contacts/directory_import.h"

#include <string>
#include <unordered_set>

#include "contacts/text_conversion.h"

namespace {

bool IsBlankDirectory(const DirectoryTable& table) {
  return table.count == 1 && table.Entry(1).record == DirectoryEntry{}.record;
}

// The text in CP437 for a field of `width`; a longer one is cut and counted.
std::string FieldText(const std::string& utf8, std::size_t width, int& cut) {
  std::string text = SingleLine(Utf8ToCp437(utf8));
  if (text.size() > width) {
    ++cut;
    text = TrimRight(text.substr(0, width));
  }
  return text;
}

std::string Notes(const Contact& contact, const Phone& phone) {
  std::string rest;
  for (const std::string* part : {&contact.note, &contact.organization, &contact.email}) {
    if (part->empty()) continue;
    if (!rest.empty()) rest += ", ";
    rest += *part;
  }
  if (phone.type.empty()) return rest;
  return rest.empty() ? phone.type : phone.type + " " + rest;
}

std::string Key(const DirectoryEntry& entry) {
  return entry.Name() + entry.Number();
}

}  // namespace

ImportCounts AddContacts(DirectoryTable& table, const ContactsRead& read) {
  ImportCounts counts;
  counts.withoutNumber = read.withoutNumber;
  if (IsBlankDirectory(table)) table.count = 0;
  std::unordered_set<std::string> present;
  for (int i = 1; i <= table.count; ++i) present.insert(Key(table.Entry(i)));
  for (const Contact& contact : read.contacts) {
    for (const Phone& phone : contact.phones) {
      int cut = 0;
      DirectoryEntry entry;
      entry.SetName(FieldText(contact.name, kNameWidth, cut));
      entry.SetNumber(FieldText(phone.number, kNumberWidth, cut));
      entry.SetNotes(FieldText(Notes(contact, phone), kNotesWidth, cut));
      if (present.count(Key(entry)) > 0) {
        ++counts.duplicates;
      } else if (table.count >= kMaxEntries) {
        ++counts.leftOut;
      } else {
        table.Entry(++table.count) = entry;
        present.insert(Key(entry));
        ++counts.imported;
        counts.cut += cut;
      }
    }
  }
  if (table.count == 0) table.count = 1;
  return counts;
}

std::vector<ExportedEntry> ExportEntries(const DirectoryTable& table) {
  std::vector<ExportedEntry> entries;
  for (int i = 1; i <= table.count; ++i) {
    const DirectoryEntry& entry = table.Entry(i);
    if (entry.record == DirectoryEntry{}.record) continue;
    entries.push_back({SingleLine(Cp437ToUtf8(entry.Name())),
                       SingleLine(Cp437ToUtf8(entry.Number())),
                       SingleLine(Cp437ToUtf8(entry.Notes()))});
  }
  return entries;
}
