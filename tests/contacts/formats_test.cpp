#include "contacts/formats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "contact_text.h"
#include "contacts/command_line.h"
#include "phonelis_bytes.h"

namespace {

// The format rdk14-contacts gives a file, named by the first extension of
// its row ("" for none), for a command line of `command`, `file` and
// --format `format` when one is given.
std::string FormatGiven(const std::string& command, const std::string& file,
                        const std::string& format) {
  std::vector<std::string> args = {command, file};
  if (!format.empty()) args.insert(args.begin(), {"--format", format});
  std::string error;
  std::optional<ContactsOptions> options = ParseContactsCommandLine(args, error);
  if (!options) return "";
  const ContactsFormat* found = FormatOf(file, *options);
  return found ? std::string(found->extensions.front()) : "";
}

TEST(ContactsFormats, AFileHasTheFormatOfItsExtensionOrOfFormat) {
  struct Case {
    const char* command;
    const char* file;
    const char* format;
    const char* row;
  };
  const Case cases[] = {
      {"import", "a.vcf", "", ".vcf"},
      {"export", "A.VCARD", "", ".vcf"},
      {"export", "b.Csv", "", ".csv"},
      // Tab-separated text is read as CSV is, and never written.
      {"import", "outlook.txt", "", ".txt"},
      {"import", "thunderbird.TAB", "", ".txt"},
      {"import", "sheet.tsv", "", ".txt"},
      {"export", "outlook.txt", "", ""},
      {"export", "outlook.txt", "csv", ".csv"},
      // --format wins over the extension, and is the only way for - and
      // for a name without a known extension.
      {"import", "a.vcf", "CSV", ".csv"},
      {"import", "-", "", ""},
      {"export", "-", "vcf", ".vcf"},
      {"import", "notes.doc", "", ""},
      {"import", "notes.doc", "vcard", ".vcf"},
      {"import", "a.vcf", "tsv", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatGiven(c.command, c.file, c.format), c.row)
        << c.command << " " << c.file << " --format " << c.format;
  }
}

TEST(ContactsFormats, TheMessagesOfferEveryNamedFormat) {
  EXPECT_EQ(FormatChoices(""), "vcard or csv");
  EXPECT_EQ(FormatChoices("--format "), "--format vcard or --format csv");
  for (const ContactsFormat& format : ContactsFormats()) {
    for (std::string_view name : format.names) EXPECT_EQ(FormatNamed(name), &format) << name;
    // Every format that --format names can be written.
    if (!format.names.empty()) {
      EXPECT_NE(format.write, nullptr) << format.names.front();
    }
  }
}

// A reader with a sink hands it each contact as it reads it: the contacts
// it keeps without one, in their order, and keeps none itself. A fault
// still ends the reading.
TEST(ContactsFormats, EveryReaderHandsItsContactsToASinkInTheirOrder) {
  const std::string fixtures = FIXTURE_DIR;
  for (const char* file : {"phone.vcf", "samples/android.vcf", "mail.csv",
                           "samples/thunderbird.tab", "samples/google-new.csv"}) {
    const std::string bytes = ReadBytes(fixtures + "/" + file);
    const ContactsFormat* format = FormatOfExtension(
        std::string_view(file).substr(std::string_view(file).rfind('.')), false);
    ASSERT_NE(format, nullptr) << file;
    ContactsRead handed;
    ContactsRead read =
        format->read(bytes, false, [&](Contact& contact) { handed.contacts.push_back(contact); });
    EXPECT_TRUE(read.contacts.empty()) << file;
    handed.withoutNumber = read.withoutNumber;
    handed.notNumbers = read.notNumbers;
    const std::string whole = ContactText(format->read(bytes, false, {}));
    EXPECT_EQ(ContactText(handed), whole) << file;
    EXPECT_GT(handed.contacts.size(), 1u) << file;
  }
  int handed = 0;
  const ContactsRead faulty = FormatNamed("vcard")->read(
      "BEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\nBEGIN:VCARD\r\nTEL:2\r\n", false,
      [&](Contact&) { ++handed; });
  EXPECT_EQ(ContactText(faulty), "line 4: this card has no END:VCARD");
  EXPECT_EQ(handed, 1);
}

}  // namespace
