#include "contacts/directory_import.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <unordered_set>

#include "text/text_conversion.h"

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

// The words before and after a person's name that a short form leaves
// out, in lower case without their dot.
constexpr std::string_view kNamePrefixes[] = {
    "mr",  "mrs",  "ms",  "miss",   "mx",   "dr",  "prof", "sir",  "dame", "lord", "lady",
    "rev", "fr",   "hon", "herr",   "frau", "ing", "mag",  "m",    "mme",  "mlle", "sr",
    "sra", "srta", "sig", "sig.ra", "dott", "don", "pan",  "pani", "mevr", "dhr"};
constexpr std::string_view kNameSuffixes[] = {"jr", "sr",  "ii",  "iii", "iv",  "phd",
                                              "md", "esq", "mba", "msc", "bsc", "dds"};
// Lower-case words that belong to the family name after them ("van
// Beethoven"), so they stay with it when the middle names go.
constexpr std::string_view kFamilyParticles[] = {"van", "von", "de",  "da",  "di",  "du",
                                                 "del", "der", "den", "le",  "la",  "dos",
                                                 "das", "ten", "ter", "bin", "ibn", "al"};

bool IsWordIn(std::string word, const std::string_view* begin, const std::string_view* end) {
  while (!word.empty() && (word.back() == '.' || word.back() == ',')) word.pop_back();
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(begin, end, word) != end;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  for (std::size_t at = text.find_first_not_of(' '); at != std::string::npos;
       at = text.find_first_not_of(' ', at)) {
    std::size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string Spaced(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// A person's name (CP437) shortened to `width` as people shorten theirs:
// without the title and the suffix, then without the middle names, then
// the first name as its initial; cut only when that is still too long. A
// name written family name first ("Appleseed, Johnny Q.") keeps that order.
// Cut where a word or a part of a double name ends, when one does.
std::string CutName(std::string text, std::size_t width) {
  if (text.size() <= width) return text;
  text.resize(width);
  while (!text.empty() && (text.back() == ' ' || text.back() == '-')) text.pop_back();
  return text;
}

std::string Abbreviated(const std::string& name, std::size_t width) {
  std::vector<std::string> words = Words(name);
  if (words.size() < 2) return CutName(name, width);
  auto fits = [&] { return Spaced(words).size() <= width; };
  while (words.size() > 1 && !fits() &&
         IsWordIn(words.front(), std::begin(kNamePrefixes), std::end(kNamePrefixes))) {
    words.erase(words.begin());
  }
  while (words.size() > 1 && !fits() &&
         IsWordIn(words.back(), std::begin(kNameSuffixes), std::end(kNameSuffixes))) {
    words.pop_back();
    if (words.back().back() == ',') words.back().pop_back();
  }
  std::size_t comma = 0;
  while (comma < words.size() && words[comma].back() != ',') ++comma;
  bool familyFirst = comma + 1 < words.size();
  // The given names and the family name's words.
  std::vector<std::string> given(words.begin() + (familyFirst ? comma + 1 : 0),
                                 familyFirst ? words.end() : words.end() - 1);
  std::vector<std::string> family(familyFirst ? words.begin() : words.end() - 1,
                                  familyFirst ? words.begin() + comma + 1 : words.end());
  while (!familyFirst && given.size() > 1 &&
         IsWordIn(given.back(), std::begin(kFamilyParticles), std::end(kFamilyParticles)) &&
         std::islower(static_cast<unsigned char>(given.back()[0]))) {
    family.insert(family.begin(), given.back());
    given.pop_back();
  }
  auto join = [&] {
    std::vector<std::string> all = familyFirst ? family : given;
    const std::vector<std::string>& rest = familyFirst ? given : family;
    all.insert(all.end(), rest.begin(), rest.end());
    words = all;
  };
  if (!fits() && given.size() > 1) {
    given.resize(1);
    join();
  }
  if (!fits() && !given.empty() && given[0].size() > 2) {
    given[0] = given[0].substr(0, 1) + ".";
    join();
  }
  return CutName(Spaced(words), width);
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

  // A contact's entry, its name and number so far (AddNotes adds the rest):
  // its texts made single lines. `exact` keeps the blanks at the start of
  // each; `person` says the name is a person's, which is shortened as a
  // person's name is.
  DirectoryEntry Make(const std::string& name, const std::string& number, bool exact,
                      bool person = false) {
    DirectoryEntry entry;
    entry.SetName(exact ? Field("name", Line(name, exact), kNameWidth)
                        : NameField(Line(name, exact), person));
    entry.SetNumber(Field("number", Line(number, exact), kNumberWidth));
    return entry;
  }

  void AddNotes(DirectoryEntry& entry, const std::string& notes, bool exact) {
    entry.SetNotes(Field("notes", Line(notes, exact), kNotesWidth));
  }

  // The number of texts cut since the last ClearCut, so Importer::Place can count them for the
  // entries it really adds.
  int Cut() const { return cut_; }
  void ClearCut() { cut_ = 0; }

  // Counts the contact and hands its remarks to the summary.
  void Finish() {
    counts_.transliterated += transliterated_;
    counts_.unknown += unknown_;
    counts_.shortened += shortened_;
    counts_.pictographs += pictographs_;
    if (contact_.remarks.empty() && remarks_.empty()) return;
    std::string name = SingleLine(contact_.name);
    if (name.empty()) name = contact_.organization.empty() ? "(no name)" : contact_.organization;
    std::string who = WhereIs(contact_) + ", " + name + ": ";
    for (const std::string& remark : contact_.remarks) counts_.remarks.push_back(who + remark);
    for (const std::string& remark : remarks_) counts_.remarks.push_back(who + remark);
  }

 private:
  static std::string Line(const std::string& text, bool exact) {
    return exact ? WithoutControls(text) : SingleLine(text);
  }

  // A name in CP437 without its emoji; one longer than its field is
  // shortened (a person's as people shorten theirs), each said once.
  std::string NameField(const std::string& utf8, bool person) {
    Cp437Text converted = ToCp437(utf8, TextKind::kName);
    std::string text = WithoutControls(converted.text);
    if (converted.pictographs > 0 && !pictographs_) {
      pictographs_ = true;
      remarks_.push_back("name: " + std::string(converted.pictographs == 1 ? "an emoji" : "emoji") +
                         " left out");
    }
    if (text.size() > kNameWidth) {
      text = person ? Abbreviated(text, kNameWidth) : TrimRight(text.substr(0, kNameWidth));
      if (!shortened_) {
        shortened_ = true;
        remarks_.push_back("name shortened: \"" + utf8 + "\" to \"" + Cp437ToUtf8(text) + "\"");
      }
    }
    Transliterated("name", converted, text);
    return text;
  }

  // The text in CP437 for a field of `width`; a longer one is cut and counted.
  std::string Field(const char* what, const std::string& utf8, std::size_t width) {
    Cp437Text converted = ToCp437(utf8);
    std::string text = WithoutControls(std::move(converted.text));
    if (text.size() > width) {
      ++cut_;
      text = TrimRight(text.substr(0, width));
    }
    Transliterated(what, converted, text);
    return text;
  }

  // Notes a text written in Latin letters, as `text` holds it now.
  void Transliterated(const char* what, const Cp437Text& converted, const std::string& text) {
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
        remark += "\"" + Cp437ToUtf8(TrimRight(text)) + "\"";
        if (converted.unknown > 0) {
          remark += ", still with " + std::to_string(converted.unknown) + " \"?\"";
        }
        remarks_.push_back(remark);
      }
    }
  }

  const Contact& contact_;
  ImportCounts& counts_;
  std::vector<std::string> remarks_;
  int cut_ = 0;
  bool transliterated_ = false;
  bool unknown_ = false;
  bool shortened_ = false;
  bool pictographs_ = false;
};

std::string Key(const DirectoryEntry& entry) {
  return entry.record.substr(0, kNameWidth + kNumberWidth);  // the name and the number
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// Whether converting the notes of a contact's number may tell something
// (a transliteration): never for ASCII, which CP437 holds as it is.
bool NotesMayTell(const Contact& contact, const Phone& phone) {
  return !IsAscii(phone.type) || !IsAscii(contact.note) || !IsAscii(contact.organization) ||
         !IsAscii(contact.email);
}

}  // namespace

ContactsImport::ContactsImport(DirectoryTable& table) : table_(table) {
  if (IsBlankDirectory(table)) table.count = 0;
  for (int i = 1; i <= table.count; ++i) {
    present_.insert(Key(table.Entry(i)));
    before_.insert(table.Entry(i).record);
  }
}

void ContactsImport::Add(const Contact& contact) {
  EntryMaker maker(contact, counts_);
  for (const ExactEntry& exact : contact.exact) {
    DirectoryEntry entry = maker.Make(exact.name, exact.number, true);
    maker.AddNotes(entry, exact.notes, true);
    // The same directory may hold an entry twice: only what was there before counts.
    Place(contact, entry, before_.count(entry.record) > 0, maker.Cut());
    maker.ClearCut();
  }
  bool organizationIsName = SingleLine(contact.name).empty();
  // A name in kanji goes by its reading, when the contact has one.
  bool byReading = !organizationIsName && HasHan(contact.name) && !contact.reading.empty();
  const std::string& name = organizationIsName ? contact.organization
                            : byReading        ? contact.reading
                                               : contact.name;
  for (const Phone& phone : contact.phones) {
    DirectoryEntry entry = maker.Make(name, phone.number, false, !organizationIsName);
    const bool duplicate = present_.count(Key(entry)) > 0;
    // Of the notes of an entry the directory does not take, only what their
    // conversion tells counts: past the 1000th, most go unconverted.
    if ((!duplicate && table_.count < kMaxEntries) || NotesMayTell(contact, phone)) {
      maker.AddNotes(entry, Notes(contact, phone, organizationIsName), false);
    }
    Place(contact, entry, duplicate, maker.Cut());
    maker.ClearCut();
  }
  maker.Finish();
}

void ContactsImport::Place(const Contact& contact, const DirectoryEntry& entry, bool duplicate,
                           int cut) {
  if (duplicate) {
    ++counts_.duplicates;
  } else if (table_.count >= kMaxEntries) {
    counts_.leftOut.push_back(WhereIs(contact) + ", " + Cp437ToUtf8(TrimRight(entry.Name())) +
                              ", " + Cp437ToUtf8(TrimRight(entry.Number())));
  } else {
    table_.Entry(++table_.count) = entry;
    present_.insert(Key(entry));
    ++counts_.imported;
    counts_.cut += cut;
  }
}

ImportCounts ContactsImport::Finish(const ContactsRead& read) {
  counts_.withoutNumber = read.withoutNumber;
  counts_.notNumbers = read.notNumbers;
  if (table_.count == 0) table_.count = 1;
  return std::move(counts_);
}

ImportCounts AddContacts(DirectoryTable& table, const ContactsRead& read) {
  ContactsImport import(table);
  for (const Contact& contact : read.contacts) import.Add(contact);
  return import.Finish(read);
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
  // One table for all the cards a sync reads, its used slots made blank
  // again after each: a table is a thousand records of their own, and one
  // made for every card was most of the time of a sync with nothing to do.
  static thread_local const std::unique_ptr<DirectoryTable> table =
      std::make_unique<DirectoryTable>();
  table->count = 0;
  counts = AddContacts(*table, read);
  std::vector<DirectoryEntry> entries;
  const bool blank = IsBlankDirectory(*table);
  for (int i = 1; i <= table->count; ++i) {
    if (!blank) entries.push_back(std::move(table->Entry(i)));
    table->Entry(i) = DirectoryEntry{};
  }
  return entries;
}
