/*
 * Turns contacts into the fixed-width CP437 entries of the directory and entries back into UTF-8
 * texts. AddContacts hands each contact to an Importer, which has an EntryMaker convert and cut
 * the texts and then places, skips or leaves out each entry; the counts and remarks gather in one
 * shared ImportCounts. Entries are numbered from 1, and a directory without entries is kept as one
 * blank entry, so the count is 0 only while an import is under way. EntriesOf runs the same import
 * on a table of its own.
 */
#include "contacts/directory_import.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

#include "contacts/text_conversion.h"

namespace {

bool IsBlankDirectory(const DirectoryTable& table) {
  return table.count == 1 && table.Entry(1).record == DirectoryEntry{}.record;
}

// Control characters become blanks one for one: a line break inside a
// record would split PHONELIS's fixed-width lines, and an exact text keeps
// its blanks where they are.
std::string WithoutControls(std::string text) {
  // The byte is made unsigned because a signed char of 0x80 or more is negative and would pass for
  // a control character: 0x82, the CP437 "é", would become a blank.
  for (char& c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return text;
}

// The type comes first, so it is the last thing to be lost when the notes are cut. Type WORK, note
// "ring twice" and company "Bakery" give "WORK ring twice, Bakery", or "WORK ring twice" when the
// company already serves as the name.
std::string Notes(const Contact& contact, const Phone& phone, bool organizationIsName) {
  std::string rest;
  for (const std::string* part : {&contact.note, &contact.organization, &contact.email}) {
    // Compares addresses, not texts: a note that happens to read like the company is still kept.
    if (part->empty() || (part == &contact.organization && organizationIsName)) continue;
    if (!rest.empty()) rest += ", ";
    rest += *part;
  }
  if (phone.type.empty()) return rest;
  return rest.empty() ? phone.type : phone.type + " " + rest;
}

// Turns one contact's texts into entries, noting what the conversion did.
class EntryMaker {
 public:
  // Serves one contact and keeps references to it and to the counts, so both must outlive it. Make
  // is called for each entry, with Cut and ClearCut after it, and Finish once at the end.
  EntryMaker(const Contact& contact, ImportCounts& counts) : contact_(contact), counts_(counts) {}

  // A contact's entry: its texts made single lines. `exact` keeps the
  // blanks at the start of each.
  DirectoryEntry Make(const std::string& name, const std::string& number, const std::string& notes,
                      bool exact) {
    auto line = [exact](const std::string& text) {
      return exact ? WithoutControls(text) : SingleLine(text);
    };
    DirectoryEntry entry;
    entry.SetName(Field("name", line(name), kNameWidth));
    entry.SetNumber(Field("number", line(number), kNumberWidth));
    entry.SetNotes(Field("notes", line(notes), kNotesWidth));
    return entry;
  }

  // The number of texts cut since the last ClearCut, so Importer::Place can count them for the
  // entries it really adds.
  int Cut() const { return cut_; }
  void ClearCut() { cut_ = 0; }

  // Counts the contact and hands its remarks to the summary.
  void Finish() {
    // A bool adds 0 or 1: the contact counts once, however many of its texts were changed, and
    // even if its entries were skipped.
    counts_.transliterated += transliterated_;
    counts_.unknown += unknown_;
    std::string name = SingleLine(contact_.name);
    if (name.empty()) name = contact_.organization.empty() ? "(no name)" : contact_.organization;
    std::string who = WhereIs(contact_) + ", " + name + ": ";
    for (const std::string& remark : contact_.remarks) counts_.remarks.push_back(who + remark);
    for (const std::string& remark : remarks_) counts_.remarks.push_back(who + remark);
  }

 private:
  // The text in CP437 for a field of `width`; a longer one is cut and counted.
  std::string Field(const char* what, const std::string& utf8, std::size_t width) {
    Cp437Text converted = ToCp437(utf8);
    std::string text = WithoutControls(std::move(converted.text));
    // Measured after the conversion, since CP437 has one byte for each character and
    // transliteration can lengthen a text. With a width of 4, "Ann Lee" is cut to "Ann " and
    // trimmed to "Ann".
    if (text.size() > width) {
      ++cut_;
      text = TrimRight(text.substr(0, width));
    }
    if (converted.transliterated) {
      transliterated_ = true;
      unknown_ = unknown_ || converted.unknown > 0;
      // Said once for each field: the notes of a contact's numbers differ
      // only in their types.
      std::string remark = std::string(what) + " transliterated: ";
      bool told = std::any_of(remarks_.begin(), remarks_.end(), [&](const std::string& r) {
        return r.compare(0, remark.size(), remark) == 0;
      });
      if (!told) {
        // Shows the text as it will be stored, after the cut, but in UTF-8 like the rest of the
        // remark.
        remark += "\"" + Cp437ToUtf8(TrimRight(text)) + "\"";
        if (converted.unknown > 0) {
          remark += ", still with " + std::to_string(converted.unknown) + " \"?\"";
        }
        remarks_.push_back(remark);
      }
    }
    return text;
  }

  const Contact& contact_;
  ImportCounts& counts_;
  std::vector<std::string> remarks_;
  int cut_ = 0;
  bool transliterated_ = false;
  bool unknown_ = false;
};

// Notes play no part, so a number that differs only in its notes counts as already there. The
// texts are compared as converted and cut: two names that become the same in CP437 are the same
// here.
std::string Key(const DirectoryEntry& entry) {
  return entry.Name() + entry.Number();
}

class Importer {
 public:
  Importer(DirectoryTable& table, ImportCounts& counts) : table_(table), counts_(counts) {
    // Both sets start from the table as it was. Later `present_` grows with each added entry, so a
    // number repeated in the file is added once, while `before_` stays as it is.
    for (int i = 1; i <= table.count; ++i) {
      present_.insert(Key(table.Entry(i)));
      before_.insert(table.Entry(i).record);
    }
  }

  void Add(const Contact& contact) {
    EntryMaker maker(contact, counts_);
    for (const ExactEntry& exact : contact.exact) {
      DirectoryEntry entry = maker.Make(exact.name, exact.number, exact.notes, true);
      // The same directory may hold an entry twice: only what was there before counts.
      Place(contact, entry, before_.count(entry.record) > 0, maker);
    }
    bool organizationIsName = SingleLine(contact.name).empty();
    const std::string& name = organizationIsName ? contact.organization : contact.name;
    for (const Phone& phone : contact.phones) {
      DirectoryEntry entry =
          maker.Make(name, phone.number, Notes(contact, phone, organizationIsName), false);
      Place(contact, entry, present_.count(Key(entry)) > 0, maker);
    }
    maker.Finish();
  }

 private:
  void Place(const Contact& contact, const DirectoryEntry& entry, bool duplicate,
             EntryMaker& maker) {
    // The duplicate test comes first, so that a full directory does not list entries it already
    // holds as left out.
    if (duplicate) {
      ++counts_.duplicates;
    } else if (table_.count >= kMaxEntries) {
      counts_.leftOut.push_back(WhereIs(contact) + ", " +
                                Cp437ToUtf8(TrimRight(entry.Name())) + ", " +
                                Cp437ToUtf8(TrimRight(entry.Number())));
    } else {
      // The count goes up before it is used as the index: with 3 entries the new one becomes
      // number 4.
      table_.Entry(++table_.count) = entry;
      present_.insert(Key(entry));
      ++counts_.imported;
      counts_.cut += maker.Cut();
    }
    // Done in all three cases, or the cuts of a skipped entry would be counted with the next one
    // added.
    maker.ClearCut();
  }

  DirectoryTable& table_;
  ImportCounts& counts_;
  std::unordered_set<std::string> present_;  // name and number
  std::unordered_set<std::string> before_;   // whole records
};

}  // namespace

ImportCounts AddContacts(DirectoryTable& table, const ContactsRead& read) {
  ImportCounts counts;
  counts.withoutNumber = read.withoutNumber;
  counts.notNumbers = read.notNumbers;
  // Must come before the Importer is made, which would otherwise record the blank entry as one
  // already there.
  if (IsBlankDirectory(table)) table.count = 0;
  Importer importer(table, counts);
  for (const Contact& contact : read.contacts) importer.Add(contact);
  // Setting the count to 0 did not touch entry 1, so a blank directory into which nothing was
  // imported is blank again.
  if (table.count == 0) table.count = 1;
  return counts;
}

// Only blanks at the end are taken off; those at the start stay, as an exact import keeps them
// too.
ExportedEntry ExportedOf(const DirectoryEntry& entry) {
  auto text = [](const std::string& field) {
    return TrimRight(WithoutControls(Cp437ToUtf8(field)));
  };
  return {text(entry.Name()), text(entry.Number()), text(entry.Notes())};
}

std::vector<ExportedEntry> ExportEntries(const DirectoryTable& table) {
  std::vector<ExportedEntry> entries;
  if (IsBlankDirectory(table)) return entries;
  for (int i = 1; i <= table.count; ++i) entries.push_back(ExportedOf(table.Entry(i)));
  return entries;
}

std::vector<DirectoryEntry> EntriesOf(const ContactsRead& read, ImportCounts& counts) {
  auto table = std::make_unique<DirectoryTable>();
  table->count = 0;
  counts = AddContacts(*table, read);
  std::vector<DirectoryEntry> entries;
  // When nothing was made, AddContacts leaves a count of 1 with a blank entry, which must not be
  // returned as a result.
  if (IsBlankDirectory(*table)) return entries;
  for (int i = 1; i <= table->count; ++i) entries.push_back(table->Entry(i));
  return entries;
}
