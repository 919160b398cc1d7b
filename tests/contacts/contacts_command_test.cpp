/*
 * Runs the contacts command end to end, mostly in-process through RunContacts and, where a shell,
 * a size limit or parallel runs matter, as the built program. Each test owns a temporary folder:
 * files go in, a command line runs, and exit code, messages and the bytes of PHONELIS are
 * compared. Expected directories come from fixture files or are built with Record and Phonelis, so
 * layout and CP437 text are checked to the byte. The exit codes seen here are 0 for done, 1 for
 * refused, 2 for a bad command line, 3 for a full directory and 75 for one in use.
 */
#include "contacts/contacts_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "contacts/vcard.h"
#include "contacts/vdir.h"
#include "phonelis_bytes.h"
#include "platform/folder_lock.h"
#include "platform/lock_holder_process.h"
#include "stored/directory.h"
#include "text/text_conversion.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = FIXTURE_DIR;
// A count line of 1 and a single record of blanks. It serves as a start with a file but no
// contacts: the dry-run test exports it as 0 entries although its count line says 1.
const std::string kNewDesk = "1\r\n" + std::string(kEntryWidth, ' ') + "\r\n";

// What one run leaves for a test to judge. The two streams are kept apart, since the summary goes
// to err while out carries exported data, help or the version.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Gives each test a folder of its own and helpers to fill it, run the command on it and read it
// back. GoogleTest builds a new fixture object per test, so no PHONELIS passes from one test to
// the next; a test that loops over cases must clear the folder itself where its cases need a fresh
// start.
class ContactsCommand : public ::testing::Test {
 protected:
  ContactsCommand() {
    // mkdtemp writes the unique ending over the six X characters in place, so it needs a writable
    // string, and the finished path is then taken from that same string.
    std::string templ = (fs::temp_directory_path() / "rdk14-contacts-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir = templ;
  }
  ~ContactsCommand() override {
    // The error_code overload keeps a failed removal from throwing, which in a destructor would
    // end the whole test program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  Outcome Run(std::vector<std::string> args, const std::string& input = "") {
    return RunIn(dir, std::move(args), input);
  }
  // Static and given its folder, so that a test can work on a second directory beside dir, as the
  // round trip does with "again".
  static Outcome RunIn(const fs::path& folder, std::vector<std::string> args,
                       const std::string& input = "") {
    // The folder goes in front of the test's own arguments, which keeps the run off any directory
    // the user of the machine has. An empty list therefore still arrives as a command line with
    // --dir and its value, but without a command.
    args.insert(args.begin(), {"--dir", folder.string()});
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    int code = RunContacts(args, in, out, err);
    return {code, out.str(), err.str()};
  }

  void Put(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, flushed and closed at the end of this statement, so the command
    // that runs next reads the whole file.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) { return ReadBytes(dir / name); }
  std::set<std::string> Names() {
    std::set<std::string> names;
    // Lists one level, folders and dot files included, so comparing the set also shows a temporary
    // file that was left behind.
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
  }

  fs::path dir;
};

std::string Fixture(const std::string& name) {
  return kFixtures + "/" + name;
}

TEST_F(ContactsCommand, FixturesGiveTheirDirectoryByteForByte) {
  struct Case {
    const char* file;
    const char* before;  // nullptr: no PHONELIS yet
    const char* summary;
  };
  const Case cases[] = {
      {"phone.vcf", nullptr,
       " (1 card without a number skipped, 4 texts cut, 1 card transliterated)\n"
       "  line 33, Zo\xC3\xAB \xC5\x81owicz-\xC5\x90v\xC3\xA1ri \xE6\x9D\x8E: name "
       "transliterated: \"Zo\xC3\xAB Lowicz-Ov\xC3\xA1ri Li\""},
      // A new desk's one blank entry is replaced, not kept as entry 1.
      {"mail.csv", kNewDesk.c_str(),
       " (1 row without a number skipped, 2 texts cut, 1 name shortened)\n"
       "  line 5, Maximilian Alexander Featherstonehaugh-Smythe: name shortened: \"Maximilian "
       "Alexander Featherstonehaugh-Smythe\" to \"M. Featherstonehaugh\""},
  };
  for (const Case& c : cases) {
    // Without this the second case could find the first one's 7 entries and add to them, and its
    // bytes would not match.
    fs::remove(dir / "PHONELIS");
    if (c.before) Put("PHONELIS", c.before);
    std::string file = Fixture(c.file);
    Outcome result = Run({"import", file});
    // The stem picks both the count and the expected bytes: "phone.vcf" gives "phone", hence 7
    // entries and phone.PHONELIS.
    std::string stem = fs::path(c.file).stem();
    EXPECT_EQ(result.code, 0) << c.file;
    EXPECT_EQ(result.err, std::string("imported ") + (stem == "phone" ? "7" : "5") +
                              " entries from " + file + c.summary + "\n");
    EXPECT_EQ(Get("PHONELIS"), ReadBytes(Fixture(stem + ".PHONELIS"))) << c.file;
  }
}

// Small files as each program writes them, and the directory each gives:
// every byte of PHONELIS and every line of the summary ("FILE" stands for
// the file's path).
TEST_F(ContactsCommand, EachProgramsExportGivesItsDirectory) {
  struct Case {
    const char* file;
    std::vector<std::string> options;
    // In the order PHONELIS must have them, with the accented letters already in CP437.
    std::vector<std::string> records;
    std::string summary;
  };
  // Notes are put together as type, note, organization and e-mail address. The type differs from
  // number to number, so it is added at each Record and not here. The text stands in full although
  // the summaries count it as cut: a record has a fixed width and holds its beginning.
  const std::string olivia = "Met at the fair, Hart, Lowe & Partners, olivia@example.com";
  const std::string tomas = "Call after 6pm, not before, tomas@example.es";
  // The literal is split after \x82 because a hex escape takes in every hex digit that follows,
  // and the f that comes next is one. In CP437 \x82, \x8A and \x81 are é, è and ü.
  const std::string rene =
      "Budget 50 EUR - pr\x82"
      "f\x8Are le matin, Caf\x82 M\x81ller, rene@example.fr";
  const std::string zoe = "Zo\x89 Lowicz";
  // A summary counts first and explains after: the parenthesis has the totals, and the indented
  // lines name the line and the person whose text was changed or split. Cut notes get a total but
  // no line of their own. A person with several numbers counts once, so the six records of
  // outlook-utf8.csv come from 1 row transliterated.
  const Case cases[] = {
      {"google-old.csv",
       {},
       {Record("Olivia Hart", "+44 7700 900123", "CELL " + olivia),
        Record("Olivia Hart", "+44 7700 900124", "CELL " + olivia),
        Record("Olivia Hart", "+44 20 7946 0001", "WORK " + olivia),
        Record("Acme Corp", "+1 212-555-0199", "WORK")},
       "imported 4 entries from FILE (3 texts cut)\n"},
      {"google-new.csv",
       {},
       {Record("Tom\xA0s Ortega", "+34 612 34 56 78", "CELL " + tomas),
        Record("Tom\xA0s Ortega", "+34 91 555 0199", "GRANDMA " + tomas),
        Record("Nordwind GmbH", "+49 30 1234567", "WORK")},
       "imported 3 entries from FILE (2 texts cut)\n"},
      {"outlook-1252.csv",
       {"--charset", "WINDOWS-1252"},
       {Record("Ren\x82 Lef\x8Avre", "+33 1 44 55 66 70", "ASSISTANT " + rene),
        Record("Ren\x82 Lef\x8Avre", "+33 1 44 55 66 77", "WORK " + rene),
        Record("Ren\x82 Lef\x8Avre", "+33 6 12 34 56 78", "CAR " + rene),
        Record("Soci\x82t\x82 G\x82n\x82rale", "+33 1 42 14 20 00", "WORK/FAX")},
       "imported 4 entries from FILE (3 texts cut, 1 row transliterated)\n"
       "  line 2, Ren\xC3\xA9 Lef\xC3\xA8vre: notes transliterated: \"ASSISTANT Budget 50 EUR - "
       "pr\xC3\xA9"
       "f\xC3\xA8re le m\"\n"},
      {"outlook-utf8.csv",
       {},
       {Record(zoe, "+48 22 555 0100", "PAGER zoe@example.pl"),
        Record(zoe, "+48 22 555 0101", "OTHER/FAX zoe@example.pl"),
        Record(zoe, "+48 22 555 0102", "CALLBACK zoe@example.pl"),
        Record(zoe, "+48 600 555 0103", "RADIO zoe@example.pl"),
        Record(zoe, "+48 22 555 0104", "TELEX zoe@example.pl"),
        Record(zoe, "+48 22 555 0105", "TTY/TDD zoe@example.pl")},
       "imported 6 entries from FILE (1 row transliterated)\n"
       "  line 2, Zo\xC3\xAB \xC5\x81owicz: name transliterated: \"Zo\xC3\xAB Lowicz\"\n"},
      {"google-utf16.csv",
       {},
       {Record("Sofia Papadopoulou", "+30 691 234 5678", "CELL")},
       "imported 1 entry from FILE (1 row transliterated)\n"
       "  line 2, \xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1 \xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4"
       "\xCE\xBF\xCF\x80\xCE\xBF\xCF\x8D\xCE\xBB\xCE\xBF\xCF\x85: name transliterated: \"Sofia "
       "Papadopoulou\"\n"},
      // Tab-separated: Outlook's "Unicode Text" (UTF-16 LE) as it names it,
      // and Thunderbird's tab export.
      {"outlook-contacts.txt",
       {},
       {Record("Ingrid Svensson", "+46 8 555 010 00,,12", "WORK Prefers mornings, Nordic Tools AB"),
        Record("Ingrid Svensson", "+46 70 555 01 01", "CELL Prefers mornings, Nordic Tools AB"),
        Record("Kenji Watanabe", "+81 3 5555 0101", "HOME")},
       "imported 3 entries from FILE (2 texts cut)\n"},
      {"thunderbird.tab",
       {},
       {Record("Lucja Nowak", "+48 22 555 01 00,,7", "WORK lucja@example.pl"),
        Record("Lucja Nowak", "+48 600 555 010", "CELL lucja@example.pl"),
        Record("Lucja Nowak", "+48 600 555 011", "CELL lucja@example.pl"),
        Record("Hugo Brandt", "+49 30 555 0100", "HOME Brandt & S\x94hne")},
       "imported 4 entries from FILE (1 row transliterated)\n"
       "  line 2, \xC5\x81ucja Nowak: number \"+48 600 555 010 / +48 600 555 011\": 2 numbers, "
       "an entry each\n"
       "  line 2, \xC5\x81ucja Nowak: name transliterated: \"Lucja Nowak\"\n"},
      {"apple.vcf",
       {},
       {Record("Johnny Appleseed", "+1 (408) 555-0100",
               "GRANDMA Likes apples, Apple Inc., johnny@example.com"),
        Record("Johnny Appleseed", "+1 (408) 555-0101",
               "CELL Likes apples, Apple Inc., johnny@example.com"),
        Record("Johnny Appleseed", "+1 408 555 0102",
               "HOME/FAX Likes apples, Apple Inc., johnny@example.com")},
       "imported 3 entries from FILE (3 texts cut)\n"},
      {"android.vcf",
       {},
       {Record("Dmitriy Ivanov", "+7 912 345-67-89", "CELL Pozvonit' vecherom"),
        Record("Dmitriy Ivanov", "+7 (495) 123-45-67", "HOME Pozvonit' vecherom"),
        Record("Anna Weber", "+49 30 1234 5678,,22", "WORK"),
        Record("Anna Weber", "0170 1234567,99", "CELL")},
       "imported 4 entries from FILE (1 card transliterated)\n"
       "  line 1, \xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 "
       "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2: name transliterated: \"Dmitriy "
       "Ivanov\"\n"
       "  line 1, \xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 "
       "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2: notes transliterated: \"CELL "
       "Pozvonit' vecherom\"\n"},
      {"nextcloud.vcf",
       {},
       {Record("Ann Lee", "+1-555-555-0101,,102", "WORK ann.lee@example.com"),
        Record("Ann Lee", "+1-555-555-0199", "CELL ann.lee@example.com"),
        Record("Ann Lee", "+1 555 555 0142", "HOME ann.lee@example.com")},
       "imported 3 entries from FILE (1 value in a number's place that is no phone number)\n"
       "  line 1, Ann Lee: \"sip:ann@example.com\" is no phone number, left out\n"},
      {"decomposed.vcf",
       {},
       {Record("Jos\x82 Garc\xA1"
               "a",
               "+34 600 123 456", "CELL Cumplea\xA4os en mayo")},
       "imported 1 entry from FILE\n"},
      // Each script by its own romanisation; capitals for the scripts
      // without them, a family name of one syllable parted from the given
      // name; an emoji left out of a name.
      {"scripts.vcf",
       {},
       {Record("Dmitriy Ivanov", "+7 912 345 6789", ""),
        Record("Shan Tiantailang", "+81 3 1234 5678", ""),
        Record("Gim Minjun", "+82 2 123 4567", ""), Record("Mhmd 'Ly", "+966 50 123 4567", ""),
        Record("Dwd Khn", "+972 3 123 4567", ""),
        Record("Sofia Papadopoulou", "+30 21 0123 4567", ""),
        Record("Pizza Roma", "+39 06 1234 5678", "")},
       "imported 7 entries from FILE (1 name without its emoji, 6 cards transliterated)\n"
       "  line 1, \xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 "
       "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2: name transliterated: \"Dmitriy "
       "Ivanov\"\n"
       "  line 6, \xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E: name transliterated: \"Shan "
       "Tiantailang\"\n"
       "  line 11, \xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80: name transliterated: \"Gim Minjun\"\n"
       "  line 16, \xD9\x85\xD8\xAD\xD9\x85\xD8\xAF \xD8\xB9\xD9\x84\xD9\x8A: name "
       "transliterated: \"Mhmd 'Ly\"\n"
       "  line 21, \xD7\x93\xD7\x95\xD7\x93 \xD7\x9B\xD7\x94\xD7\x9F: name transliterated: \"Dwd "
       "Khn\"\n"
       "  line 26, \xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1 \xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE"
       "\xB4\xCE\xBF\xCF\x80\xCE\xBF\xCF\x8D\xCE\xBB\xCE\xBF\xCF\x85: name transliterated: "
       "\"Sofia Papadopoulou\"\n"
       "  line 31, \xF0\x9F\x8D\x95 Pizza Roma: name: an emoji left out\n"},
      {"company.vcf",
       {},
       {Record("Hill & Barker Ltd., Accounts", "+44 20 7946 0000", "WORK"),
        Record("Nordwind GmbH", "+49-30-1234567", "WORK")},
       "imported 2 entries from FILE (1 name shortened)\n"
       "  line 1, Hill & Barker Ltd., Accounts: name shortened: \"Hill & Barker Ltd., Accounts\" "
       "to \"Hill & Barker Ltd., A\"\n"},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "PHONELIS");
    std::string file = Fixture(std::string("samples/") + c.file);
    // Options come before the command here: outlook-1252.csv runs with --charset WINDOWS-1252,
    // then import and its path.
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"import", file});
    Outcome result = Run(args);
    EXPECT_EQ(result.code, 0) << c.file << "\n" << result.err;
    std::string summary = c.summary;
    // Replaces the first FILE. Every summary in the table needs one, as replace would throw on the
    // npos that a missing one gives.
    summary.replace(summary.find("FILE"), 4, file);
    EXPECT_EQ(result.err, summary) << c.file;
    EXPECT_EQ(Get("PHONELIS"), Phonelis(c.records)) << c.file;
  }
}

// A card for each row, imported at once: every number as it must be
// dialled and every name as its owner spells it, in PHONELIS's bytes.
std::string CardsOf(const std::vector<std::vector<std::string>>& cards) {
  std::string bytes;
  for (const std::vector<std::string>& lines : cards) {
    bytes += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    for (const std::string& line : lines) bytes += line + "\r\n";
    bytes += "END:VCARD\r\n";
  }
  return bytes;
}

TEST_F(ContactsCommand, NumbersDialTheRightParty) {
  struct Case {
    const char* tel;
    std::vector<std::string> numbers;
  };
  // Letters are dialled by the keypad: FLOWERS is 3569377, and GO-FEDEX becomes 46-33339 with its
  // second hyphen kept. An extension word, in any of the languages listed, turns into two commas,
  // the pauses before the extension, so "poste 12" ends as ",,12". A (0) after the country code
  // goes, as it is dialled only within the country. The backslash and n in the last row are the
  // vCard escape for a line break, which parts two numbers.
  const Case cases[] = {
      {"+1 800 FLOWERS", {"+1 800 3569377"}},
      {"1-800-GO-FEDEX", {"1-800-46-33339"}},
      {"+33 1 23 45 67 89 poste 12", {"+33 1 23 45 67 89,,12"}},
      {"+7 (495) 123-45-67 \u0434\u043E\u0431. 123", {"+7 (495) 123-45-67,,123"}},
      {"+49 30 1234 Durchwahl 56", {"+49 30 1234,,56"}},
      {"+49 30 1234-0 DW 56", {"+49 30 1234-0,,56"}},
      {"+39 06 1234 5678 interno 3", {"+39 06 1234 5678,,3"}},
      {"+31 20 123 4567 toestel 8", {"+31 20 123 4567,,8"}},
      {"+48 22 555 0100 wewn. 44", {"+48 22 555 0100,,44"}},
      {"+55 11 5555 0100 ramal 21", {"+55 11 5555 0100,,21"}},
      {"+34 91 555 0100 anexo 21", {"+34 91 555 0100,,21"}},
      {"+1 201 555 0123 ext. 1234", {"+1 201 555 0123,,1234"}},
      {"+44 (0)20 7946 0958", {"+44 20 7946 0958"}},
      {"+41 (0) 44 123 45 67", {"+41 44 123 45 67"}},
      {"555-0100 / 555-0101", {"555-0100", "555-0101"}},
      {"0171 1234567 oder 030 1234567", {"0171 1234567", "030 1234567"}},
      {"0171 1234567\\n030 1234567", {"0171 1234567", "030 1234567"}},
  };
  std::vector<std::vector<std::string>> cards;
  std::vector<std::string> records;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string name = "Row " + std::to_string(i + 1);
    cards.push_back({"FN:" + name, std::string("TEL:") + cases[i].tel});
    // One record per number under the same name, so a row with two numbers adds two records.
    for (const std::string& number : cases[i].numbers) records.push_back(Record(name, number, ""));
  }
  Put("rows.vcf", CardsOf(cards));
  Outcome result = Run({"import", (dir / "rows.vcf").string()});
  EXPECT_EQ(result.code, 0) << result.err;
  // Comparing the whole file also fixes the order: records follow the cards, and within a card its
  // numbers.
  EXPECT_EQ(Get("PHONELIS"), Phonelis(records));
  EXPECT_NE(result.err.find("  line 71, Row 15: number \"555-0100 / 555-0101\": 2 numbers, an "
                            "entry each\n"),
            std::string::npos)
      << result.err;
}

TEST_F(ContactsCommand, NamesAreSpeltAsTheirOwnersWouldSpellThem) {
  struct Case {
    std::vector<std::string> lines;  // the card's, after its FN
    const char* name;
    const char* remark;  // one line of the summary the card gives, if any
  };
  // The name field takes 21 characters, and a longer name loses no more than it must. "Mr. Johnny
  // Q. Appleseed" has 23 and fits with 19 once the title goes; "Bartholomew Featherstonehaugh" has
  // 29 and needs its first name as an initial to come down to 20. A single long word leaves
  // nothing to drop and is cut at 21.
  const Case cases[] = {
      // Each script by its national romanisation.
      {{"FN:\u0425\u0440\u0443\u0449\u0451\u0432"}, "Khrushchev", nullptr},
      {{"FN:\u042E\u043B\u0438\u044F \u042F\u043A\u043E\u0432\u043B\u0435\u0432\u0430"},
       "Yuliya Yakovleva",
       nullptr},
      {{"FN:\u042E\u043B\u0456\u044F \u0422\u0438\u043C\u043E\u0448\u0435\u043D\u043A\u043E"},
       "Yuliya Tymoshenko",
       nullptr},
      {{"FN:\u0402\u043E\u0440\u0452\u0435 \u0408\u043E\u0432\u0430\u043D\u043E\u0432\u0438\u045B"},
       "Dorde Jovanovic",
       nullptr},
      {{"FN:\u0395\u03BB\u03AD\u03BD\u03B7"}, "Eleni", nullptr},
      {{"FN:\u0531\u0580\u0561\u0574"}, "Aram", nullptr},
      // Scripts without capitals: each word its capital, the card's breaks kept.
      {{"FN:\uAE40\uBBFC\uC900"}, "Gim Minjun", nullptr},
      {{"FN:\u738B\u5C0F\u660E"}, "Wang Xiaoming", nullptr},
      {{"FN:\u10D2\u10D8\u10DD\u10E0\u10D2\u10D8 \u10D1\u10D4\u10E0\u10D8\u10EB\u10D4"},
       "Giorgi Beridze",
       nullptr},
      {{"FN:\u05D3\u05D5\u05D3 \u05DB\u05D4\u05DF"}, "Dwd Khn", nullptr},
      // Japanese by the card's own reading, not the Chinese one of its kanji.
      {{"FN:\u5C71\u7530\u592A\u90CE", "N:\u3084\u307E\u3060;\u305F\u308D\u3046;;;"},
       "Yamada Taro",
       nullptr},
      {{"FN:\u5C71\u7530\u82B1\u5B50", "X-PHONETIC-FIRST-NAME:\u306F\u306A\u3053",
        "X-PHONETIC-LAST-NAME:\u3084\u307E\u3060"},
       "Yamada Hanako",
       nullptr},
      {{"FN:\u4F50\u85E4\u5065",
        "N;SORT-AS=\"\u3055\u3068\u3046,\u3051\u3093\":\u4F50\u85E4;"
        "\u5065;;;"},
       "Sato Ken",
       nullptr},
      {{"FN:\u7530\u4E2D\u4E00\u90CE",
        "SOUND;X-IRMC-N:\u30BF\u30CA\u30AB;\u30A4\u30C1\u30ED\u30A6;;;"},
       "Tanaka Ichiro",
       nullptr},
      {{"FN:\u9234\u6728\u4E00\u90CE", "X-PHONETIC-LAST-NAME:Suzuki",
        "X-PHONETIC-FIRST-NAME:Ichiro"},
       "Suzuki Ichiro",
       nullptr},
      // Too long: as people shorten their names, and said so.
      {{"FN:Mr. Johnny Q. Appleseed"},
       "Johnny Q. Appleseed",
       "name shortened: \"Mr. Johnny Q. Appleseed\" to \"Johnny Q. Appleseed\""},
      {{"FN:Johnny Quincy Appleseed"},
       "Johnny Appleseed",
       "name shortened: \"Johnny Quincy Appleseed\" to \"Johnny Appleseed\""},
      {{"FN:Bartholomew Featherstonehaugh"},
       "B. Featherstonehaugh",
       "name shortened: \"Bartholomew Featherstonehaugh\" to \"B. Featherstonehaugh\""},
      {{"FN:Prof. Dr. Maria von Habsburg"},
       "Maria von Habsburg",
       "name shortened: \"Prof. Dr. Maria von Habsburg\" to \"Maria von Habsburg\""},
      {{"FN:Appleseed\\, Johnny Quincy Jr."},
       "Appleseed, Johnny",
       "name shortened: \"Appleseed, Johnny Quincy Jr.\" to \"Appleseed, Johnny\""},
      {{"FN:Wolfeschlegelsteinhausenbergerdorff"},
       "Wolfeschlegelsteinhau",
       "name shortened: \"Wolfeschlegelsteinhausenbergerdorff\" to \"Wolfeschlegelsteinhau\""},
      // Emoji and pictographs go.
      {{"FN:Mom \u2764\uFE0F"}, "Mom", "name: an emoji left out"},
      {{"FN:\U0001F468\u200D\U0001F469\u200D\U0001F467 Family \U0001F1E9\U0001F1EA"},
       "Family",
       "name: emoji left out"},
  };
  std::vector<std::vector<std::string>> cards;
  std::vector<std::string> records;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<std::string> lines = cases[i].lines;
    // The row's own number, from 1 up, serves as the telephone number. It tells the rows apart
    // when the comparison fails and keeps two of them from being taken for duplicates.
    lines.push_back("TEL:" + std::to_string(i + 1));
    cards.push_back(lines);
    records.push_back(Record(cases[i].name, std::to_string(i + 1), ""));
  }
  Put("names.vcf", CardsOf(cards));
  Outcome result = Run({"import", (dir / "names.vcf").string()});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(Get("PHONELIS"), Phonelis(records));
  for (const Case& c : cases) {
    if (!c.remark) continue;
    // The leading ": " and the line end hold the remark to the whole tail of its line, so "name:
    // an emoji left out" cannot pass with more text after it.
    EXPECT_NE(result.err.find(std::string(": ") + c.remark + "\n"), std::string::npos)
        << c.remark << "\n"
        << result.err;
  }
  // Six rows have a shortening remark and two an emoji remark. The check after this one shows that
  // a shortened name is not counted among the cut texts as well, not even the single word that had
  // to be cut.
  EXPECT_NE(result.err.find("6 names shortened, 2 names without their emoji"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("texts cut"), std::string::npos) << result.err;
}

// A file in another charset is refused with the option that reads it.
TEST_F(ContactsCommand, AFileInAnotherCharsetSuggestsTheOptionThatReadsIt) {
  std::string file = Fixture("samples/outlook-1252.csv");
  Outcome result = Run({"import", file});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "rdk14-contacts: " + file +
                            ": line 2: the text is not UTF-8 (give the file's charset, e.g. "
                            "--charset WINDOWS-1252); nothing written\n");
  // An unknown charset is a fault of the command line, so it gives code 2 and the usage, where
  // text that does not fit its charset gives 1.
  Outcome unknown = Run({"--charset", "NO-SUCH-SET", "import", file});
  EXPECT_EQ(unknown.code, 2);
  // 91 bytes reach just past "usage: ", so the wording of the usage itself can change without
  // touching this test.
  EXPECT_EQ(
      unknown.err.substr(0, 91),
      "rdk14-contacts: iconv does not know the charset \"NO-SUCH-SET\" (iconv -l lists them)\n"
      "usage: ");
  // Checked once for both runs: neither may leave a new directory behind.
  EXPECT_FALSE(fs::exists(dir / "PHONELIS"));
}

TEST_F(ContactsCommand, ImportAddsAfterTheEntriesAndSkipsWhatIsThere) {
  const std::string existing = Record("Olivia Hart", "+44 7700 900123", "mine");
  const std::string other = Record("Someone", "1", "");
  // mail.csv gives 5 entries on its own. With these two already there 4 are added and 1 is
  // skipped, which makes the new count 2 + 4 = 6.
  Put("PHONELIS", Phonelis({existing, other}));
  Outcome first = Run({"import", Fixture("mail.csv")});
  EXPECT_EQ(first.code, 0);
  EXPECT_NE(first.err.find("imported 4 entries from "), std::string::npos) << first.err;
  EXPECT_NE(first.err.find(", 1 duplicate skipped)"), std::string::npos) << first.err;
  std::string after = Get("PHONELIS");
  // The count line "6" with its CR LF takes 3 bytes and a record 91 with its own, so this span is
  // exactly the two old entries. Putting 6 for the leading 2 gives what they must look like
  // afterwards: the same place and the same bytes, the note "mine" included.
  EXPECT_EQ(after.substr(0, 3 + 2 * 91), Phonelis({existing, other}).replace(0, 1, "6"));

  // The second run finds its 5 entries in the file and adds none. That is still code 0, and the
  // file must keep its bytes.
  Outcome again = Run({"import", Fixture("mail.csv")});
  EXPECT_EQ(again.code, 0);
  EXPECT_NE(again.err.find("imported 0 entries from "), std::string::npos) << again.err;
  EXPECT_NE(again.err.find(", 5 duplicates skipped)"), std::string::npos) << again.err;
  EXPECT_EQ(Get("PHONELIS"), after);
}

// A full directory is no success: what fitted is saved, the rest listed,
// and the exit status says so (also before anything is written).
TEST_F(ContactsCommand, AFullDirectoryListsWhatWasLeftOut) {
  std::vector<std::string> records;
  // 998 of the 1000 places are taken, so the 7 numbers of phone.vcf can place 2 and leave 5 over.
  // Different names keep the entries apart although the number is 1 throughout.
  for (int i = 1; i <= 998; ++i) records.push_back(Record("N" + std::to_string(i), "1", ""));
  Put("PHONELIS", Phonelis(records));
  const std::string file = Fixture("phone.vcf");
  // Begins inside the summary's parenthesis, after the other counts, hence the two closing ones in
  // its first line. The "left out" lines give the name as converted for the directory, "Lowicz"
  // for the card's own spelling, but written in UTF-8.
  const std::string leftOut =
      "5 numbers left out: the directory is full (1000 entries))\n"
      "  line 33, Zo\xC3\xAB \xC5\x81owicz-\xC5\x90v\xC3\xA1ri \xE6\x9D\x8E: name "
      "transliterated: \"Zo\xC3\xAB Lowicz-Ov\xC3\xA1ri Li\"\n"
      "  left out: line 9, Ren\xC3\xA9"
      "e Dupont, +33 1 44 55 66 77\n"
      "  left out: line 16, Anna Smith, (555) 010-2030\n"
      "  left out: line 33, Zo\xC3\xAB Lowicz-Ov\xC3\xA1ri Li, +48-22-555-0101\n"
      "  left out: line 33, Zo\xC3\xAB Lowicz-Ov\xC3\xA1ri Li, +48-601-555-202\n"
      "  left out: line 33, Zo\xC3\xAB Lowicz-Ov\xC3\xA1ri Li, +48 22 555 0303,,1234567890123\n";
  // The dry run must come first: it has to meet the same 998 entries, and once the import has
  // filled the directory it would report 0.
  for (const char* mode : {"--dry-run", "import"}) {
    std::vector<std::string> args = {"import", file};
    if (std::string(mode) == "--dry-run") args.insert(args.begin(), mode);
    Outcome result = Run(args);
    EXPECT_EQ(result.code, 3) << mode;
    // 2 texts are cut here, where importing the whole file counts 4: the cuts told are those of
    // the entries that fitted. The transliterated card is still counted although three of its
    // numbers are among those left out.
    EXPECT_EQ(result.err,
              std::string(std::string(mode) == "--dry-run" ? "would import" : "imported") +
                  " 2 entries from " + file +
                  " (1 card without a number skipped, 2 texts cut, 1 card transliterated, " +
                  leftOut)
        << mode;
  }
  // Reads the file back to see that code 3 goes with a real save. Entry numbers start at 1, so
  // 1000 is the last place, filled by the second number that fitted.
  DirectoryTable table;
  ASSERT_EQ(ReadDirectoryFile(dir, table), DirectoryRead::kRead);
  EXPECT_EQ(table.count, 1000);
  EXPECT_EQ(TrimRight(table.Entry(1000).Number()), "030 1234 5678");

  // Now there is no room at all, which still ends with 3 and a summary rather than as a refusal
  // with 1.
  Outcome full = Run({"import", Fixture("mail.csv")});
  EXPECT_EQ(full.code, 3);
  EXPECT_EQ(full.err.substr(0, 19), "imported 0 entries ");
  // What converting a left-out entry's notes did is told as for one that fits.
  const std::string android = Fixture("samples/android.vcf");
  // Both remarks concern the same card and start with the same words, so the person's name in
  // UTF-8 is written out once.
  const std::string who =
      "  line 1, \xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 "
      "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2: ";
  EXPECT_EQ(Run({"import", android}).err,
            "imported 0 entries from " + android +
                " (1 card transliterated, 4 numbers left out: the directory is full (1000 "
                "entries))\n" +
                who + "name transliterated: \"Dmitriy Ivanov\"\n" + who +
                "notes transliterated: \"CELL Pozvonit' vecherom\"\n"
                "  left out: line 1, Dmitriy Ivanov, +7 912 345-67-89\n"
                "  left out: line 1, Dmitriy Ivanov, +7 (495) 123-45-67\n"
                "  left out: line 10, Anna Weber, +49 30 1234 5678,,22\n"
                "  left out: line 10, Anna Weber, 0170 1234567,99\n");
}

// The records of a PHONELIS's bytes.
std::vector<std::string> Records(const std::string& phonelis) {
  std::vector<std::string> records;
  // The count line varies in length ("7" or "1000"), so the records are found from the first CR
  // LF. Each step is then the record's width plus its own CR LF, and a last piece too short for a
  // record is not taken.
  std::size_t at = phonelis.find("\r\n") + 2;
  for (; at + kEntryWidth <= phonelis.size(); at += kEntryWidth + 2)
    records.push_back(phonelis.substr(at, kEntryWidth));
  return records;
}

bool IsDialable(const std::string& record) {
  // Takes the number's own columns, which follow the name's. Leading blanks and then one X or x,
  // the no-prefix mark, are stepped over: "X9,,555 0101" is judged from the 9 and passes, while a
  // colon or a letter such as A fails.
  std::string number = TrimRight(record.substr(kNameWidth, kNumberWidth));
  std::size_t start = number.find_first_not_of(' ');
  if (start != std::string::npos && (number[start] == 'X' || number[start] == 'x')) ++start;
  // A number field of blanks counts as dialable, so a record without a number is among those that
  // must come back unchanged.
  return start == std::string::npos ||
         number.find_first_not_of("0123456789+*#()-., /TtPpWw", start) == std::string::npos;
}

// A vCard carries exactly only a number a modem may be sent as it stands:
// one with letters, ":" or ";" comes back as its TEL reads (cleaned, or
// left out), every other entry as it was, in its order.
void ExpectDialableNumbersKept(const std::string& before, const std::string& after,
                               const std::string& what) {
  // Walks both lists once. The index next only moves forward, so each dialable record must turn up
  // behind the one found before it, which checks the order too. Other records in between are
  // passed over, since a cleaned number may stand there. After a loss next is past the end, so the
  // dialable records that follow are reported as well.
  std::vector<std::string> again = Records(after);
  std::size_t next = 0;
  int odd = 0;
  for (const std::string& record : Records(before)) {
    if (!IsDialable(record)) {
      ++odd;
      continue;
    }
    while (next < again.size() && again[next] != record) ++next;
    EXPECT_LT(next, again.size()) << what << ": lost or changed: " << record;
    ++next;
  }
  // Guards the check itself: a directory without one undialable number should go through the exact
  // comparison instead. The loop after it looks from the other side, that nothing undialable came
  // back.
  EXPECT_GT(odd, 0) << what;
  for (const std::string& record : again) EXPECT_TRUE(IsDialable(record)) << what << ": " << record;
}

// Export, import, export: the same PHONELIS and the same file again, for
// headings, blank entries, leading blanks, the no-prefix mark, numbers that
// are no numbers and every CP437 character (odd.PHONELIS).
TEST_F(ContactsCommand, ExportImportExportGivesTheSameDirectoryAndFile) {
  // Three directories in two formats make six rounds, each with its own label in what for the
  // failure messages.
  for (const char* fixture : {"phone.PHONELIS", "mail.PHONELIS", "odd.PHONELIS"}) {
    const std::string directory = ReadBytes(Fixture(fixture));
    for (const char* file : {"out.csv", "out.vcf"}) {
      std::string what = std::string(fixture) + " as " + file;
      // Each round starts from nothing, as a PHONELIS left in "again" would turn the import into
      // an addition that skips duplicates. Creating dir / "again" creates dir anew as well, which
      // Put needs.
      fs::remove_all(dir);
      fs::create_directories(dir / "again");
      Put("PHONELIS", directory);
      ASSERT_EQ(Run({"export", (dir / file).string()}).code, 0) << what;
      // Imports into an empty folder of its own, so the result comes from the exported file alone
      // and not from the PHONELIS beside it.
      Outcome imported = RunIn(dir / "again", {"import", (dir / file).string()});
      ASSERT_EQ(imported.code, 0) << what << imported.err;
      // Of the six rounds this one cannot be exact, so it gets the looser check and leaves out the
      // rest of the loop body. The same directory as CSV goes on to the byte comparison.
      if (std::string(fixture) == "odd.PHONELIS" && std::string(file) == "out.vcf") {
        ExpectDialableNumbersKept(directory, Get("again/PHONELIS"), what);
        continue;
      }
      // The byte comparison would fail too if an entry were dropped, but this one names the cause
      // by showing the summary.
      EXPECT_EQ(imported.err.find("skipped"), std::string::npos) << what << imported.err;
      EXPECT_EQ(Get("again/PHONELIS"), directory) << what << "\n" << Get(file);
      // The second export closes the circle: equal files show that going back and forth does not
      // change the contacts a little each time.
      ASSERT_EQ(RunIn(dir / "again", {"export", (dir / "again" / file).string()}).code, 0);
      EXPECT_EQ(Get(std::string("again/") + file), Get(file)) << what;
    }
  }
}

// What other programs read of an export: one card per person with a TEL
// for each number as dialled, an FN for every card, lines folded at 75 bytes
// and never inside a character.
TEST_F(ContactsCommand, ExportIsWhatOtherProgramsExpect) {
  // Four entries for three cards: the two of Ann Lee share one, the nameless entry has its number
  // for a name, and Box has notes filled with byte DB, the full block U+2588, to force folding.
  Put("PHONELIS", Phonelis({
                      Record("Ann Lee", "X9,,555 0101", "CELL"),
                      Record("Ann Lee", "555 0102", "WORK"),
                      Record("", "555 0103", ""),
                      Record("Box", "1", std::string(kNotesWidth, '\xDB')),
                  }));
  ASSERT_EQ(Run({"export", (dir / "out.vcf").string()}).code, 0);
  // Compared up to the start of Box's card, whose folded lines are judged further down. In Ann
  // Lee's card the TEL leaves out the X of "X9,,555 0101", which is a mark and not dialled, while
  // the X-RINGDECK-ENTRY line keeps the field with its X, so that an import can restore it.
  std::string vcard = Get("out.vcf");
  // The extension's commas escaped: programs that read TEL as a list
  // would cut the number at the first of them.
  EXPECT_EQ(vcard.substr(0, vcard.find("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + PersonUid("Box", {}) +
                                       "\r\nFN:Box")),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + PersonUid("Ann Lee", {}) +
                "\r\nFN:Ann Lee\r\nN:;Ann Lee;;;\r\n"
                "item1.TEL:9\\,\\,555 0101\r\n"
                "item1.X-RINGDECK-ENTRY:Ann Lee;X9\\,\\,555 0101;CELL\r\n"
                "item2.TEL:555 0102\r\nitem2.X-RINGDECK-ENTRY:Ann Lee;555 0102;WORK\r\n"
                "NOTE:CELL\\nWORK\r\nX-RINGDECK-CHECK:283882d1c87656d8\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" +
                PersonUid("", {}) +
                "\r\nFN:555 0103\r\nN:;555 0103;;;\r\n"
                "item1.TEL:555 0103\r\nitem1.X-RINGDECK-ENTRY:;555 0103;\r\n"
                "X-RINGDECK-CHECK:f1b6bfce646fd2c5\r\nEND:VCARD\r\n");
  // The same UIDs as an export to a vdir gives the same persons.
  ASSERT_EQ(Run({"export", "--vdir", (dir / "vdir").string()}).code, 0);
  // The stem of a vdir's .vcf file is taken as the UID, and a file with another extension is
  // passed over.
  std::set<std::string> vdirUids;
  for (const auto& file : fs::directory_iterator(dir / "vdir")) {
    if (file.path().extension() == ".vcf") vdirUids.insert(file.path().stem());
  }
  std::set<std::string> fileUids;
  // The line break in the pattern ties UID: to the start of a line. The pattern's six bytes are
  // stepped over, and the value runs to the next CR.
  for (std::size_t at = vcard.find("\r\nUID:"); at != std::string::npos;
       at = vcard.find("\r\nUID:", at + 1)) {
    fileUids.insert(vcard.substr(at + 6, vcard.find('\r', at + 6) - at - 6));
  }
  // Counted before the comparison, since two empty sets would be equal as well.
  EXPECT_EQ(fileUids.size(), 3u);
  EXPECT_EQ(fileUids, vdirUids);
  // Box characters take three bytes in UTF-8: the two lines with them fold.
  std::istringstream lines(vcard);
  // getline takes off the LF and leaves the CR, hence 75 + 1 in the check. A line that begins with
  // a space continues a folded one, so this counts the folds, one for each of the two long lines.
  int folded = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 75u + 1) << line;  // with its CR
    EXPECT_TRUE(IsValidUtf8(line)) << "folded inside a character: " << line;
    folded += line[0] == ' ';
  }
  EXPECT_EQ(folded, 2);
}

TEST_F(ContactsCommand, RefusalsLeaveTheDirectoryAsItWas) {
  const std::string good = Phonelis({Record("Ann", "1", "")});
  struct Case {
    const char* what;
    std::string phonelis;  // empty: PHONELIS is a folder, which cannot be read
    std::vector<std::string> files;
    std::string message;
  };
  const std::string badVcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nTEL 1\r\nEND:VCARD\r\n";
  const std::string goodVcard = "BEGIN:VCARD\r\nFN:B\r\nTEL:2\r\nEND:VCARD\r\n";
  // Where two files are given the good one comes first, so a command that saved file by file would
  // be caught. The damaged directory promises 3 entries in its count line and holds 1.
  const Case cases[] = {
      {"unreadable", "", {"good.vcf"}, "cannot read the directory "},
      {"damaged", "3\r\n" + Record("Ann", "1", "") + "\r\n", {"good.vcf"}, "is damaged"},
      {"malformed", good, {"good.vcf", "bad.vcf"}, "bad.vcf: line 4: a line without a colon"},
      {"malformed CSV", good, {"bad.csv"}, "bad.csv: line 2: text after the closing quote"},
      {"missing input", good, {"good.vcf", "none.csv"}, "none.csv: No such file"},
  };
  for (const Case& c : cases) {
    // Clears the folder as a whole, because PHONELIS is itself a folder in one case and a file in
    // the others.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Put("good.vcf", goodVcard);
    Put("bad.vcf", badVcard);
    Put("bad.csv", "Name,Phone\n\"A\"x,1\n");
    if (c.phonelis.empty()) {
      fs::create_directory(dir / "PHONELIS");
    } else {
      Put("PHONELIS", c.phonelis);
    }
    // Taken once the files are in place and compared after the run: a refused import may neither
    // add a file nor leave a temporary one.
    std::set<std::string> names = Names();
    std::vector<std::string> args = {"import"};
    for (const std::string& file : c.files) args.push_back((dir / file).string());
    Outcome result = Run(args);
    EXPECT_EQ(result.code, 1) << c.what;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
    EXPECT_NE(result.err.find("; nothing written\n"), std::string::npos) << c.what;
    EXPECT_EQ(Names(), names) << c.what;
    // The case with PHONELIS as a folder has no bytes to compare; the set of names covers it.
    if (!c.phonelis.empty()) {
      EXPECT_EQ(Get("PHONELIS"), c.phonelis) << c.what;
    }
  }
}

// The files are read once the directory is locked and read, but a file
// that cannot be read is still told first, and alone, as it was found
// first: nothing of it was taken.
TEST_F(ContactsCommand, AFaultyFileIsToldBeforeTheDirectoryThatCannotTakeIt) {
  // The count line promises 3 records and one follows, so the directory cannot take an import. The
  // first run therefore has two faults to choose from, this one and the unfinished card in
  // bad.vcf.
  const std::string damaged = "3\r\n" + Record("Ann", "1", "") + "\r\n";
  Put("PHONELIS", damaged);
  Put("good.vcf", "BEGIN:VCARD\r\nFN:B\r\nTEL:2\r\nEND:VCARD\r\n");
  Put("bad.vcf", "BEGIN:VCARD\r\nFN:C\r\nTEL:3\r\n");
  const std::string good = (dir / "good.vcf").string(), bad = (dir / "bad.vcf").string();
  Outcome faulty = Run({"import", good, bad});
  EXPECT_EQ(faulty.code, 1);
  // Compared whole, so a word about the damaged directory beside the file's fault would fail here.
  // The run with good.vcf alone then shows that the damage is told when nothing else is wrong.
  EXPECT_EQ(faulty.err,
            "rdk14-contacts: " + bad + ": line 1: this card has no END:VCARD; nothing written\n");
  Outcome refused = Run({"import", good});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find(" is damaged "), std::string::npos) << refused.err;
  EXPECT_EQ(Get("PHONELIS"), damaged);
}

TEST_F(ContactsCommand, ARefusedImportNamesWhatHoldsTheDirectory) {
  const std::string directory = Phonelis({Record("Ann", "1", "")});
  Put("PHONELIS", directory);
  Put("good.vcf", "BEGIN:VCARD\r\nFN:B\r\nTEL:2\r\nEND:VCARD\r\n");
  // Pairs the program that holds the directory with the words the message must use for it, as a
  // desk and a second copy of this command are named differently.
  const std::pair<const char*, const char*> holders[] = {
      {"rdk14", "a running desk, rdk14"}, {"rdk14-contacts", "another rdk14-contacts"}};
  // Each holder keeps the directory past the writer's wait of 10 s.
  for (const auto& [program, named] : holders) {
    // The holder is a process of its own, since the message has to give its process number, and it
    // belongs to one round of the loop. Held is asserted because an import that met no lock would
    // simply succeed.
    LockHolderProcess holder(dir / "PHONELIS", program);
    ASSERT_TRUE(holder.Held());
    Outcome result = Run({"import", (dir / "good.vcf").string()});
    // 75 rather than 1 lets a script tell a directory in use, which is worth another try, from a
    // refusal that would only come again.
    EXPECT_EQ(result.code, 75);
    EXPECT_EQ(result.err, "rdk14-contacts: the directory in " + dir.string() + " is in use by " +
                              named + " (process " + std::to_string(holder.Pid()) +
                              "); try again later; nothing written\n");
    EXPECT_EQ(Get("PHONELIS"), directory);
  }
}

// Forty imports started at once, each holding the directory for a few
// milliseconds: each waits its turn, none is refused, nothing is lost.
TEST_F(ContactsCommand, ImportsStartedAtOnceEachWaitTheirTurn) {
  Put("PHONELIS", Phonelis({Record("Ann", "1", "")}));
  constexpr int kImports = 40;
  // Builds one shell script that starts the imports in the background and ends in wait, so that
  // system returns once the last is done. A plain wait does not pass on the imports' own results,
  // so each subshell puts its exit code and messages into files with its number. A failed cd ends
  // the script with 9 before it starts an import.
  std::string script = "cd '" + dir.string() + "' || exit 9\n";
  for (int i = 0; i < kImports; ++i) {
    const std::string n = std::to_string(i);
    Put("p" + n + ".vcf",
        "BEGIN:VCARD\r\nFN:Person " + n + "\r\nTEL:555 01" + n + "\r\nEND:VCARD\r\n");
    script += "('" + std::string(RDK14_CONTACTS_PATH) + "' import p" + n + ".vcf 2>err" + n +
              ".txt; echo $? >code" + n + ".txt) &\n";
  }
  script += "wait\n";
  // The quoted EOF keeps the outer shell from expanding $? while it reads the script; the inner sh
  // has to do that, once per import.
  ASSERT_EQ(std::system(("sh <<'EOF'\n" + script + "EOF\n").c_str()), 0);
  for (int i = 0; i < kImports; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(Get("code" + n + ".txt"), "0\n") << Get("err" + n + ".txt");
    EXPECT_EQ(Get("err" + n + ".txt"), "imported 1 entry from p" + n + ".vcf\n");
  }
  DirectoryTable table;
  ASSERT_EQ(ReadDirectoryFile(dir, table), DirectoryRead::kRead);
  // The count alone could hide a lost entry beside a doubled one. 41 different names, Ann and
  // Person 0 to Person 39, show that no import saved over the work of another.
  std::set<std::string> names;
  for (int i = 1; i <= table.count; ++i) names.insert(TrimRight(table.Entry(i).Name()));
  EXPECT_EQ(table.count, kImports + 1);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kImports + 1));
}

// The program as a shell runs it; its exit status.
int Shell(const fs::path& dir, const std::string& command) {
  // system gives a wait status and not an exit code, so it is taken apart with the macros. A shell
  // ended by a signal becomes -1, which no exit code can equal, as those run from 0 to 255.
  int status = std::system(("cd '" + dir.string() + "' && " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file-size limit (ulimit -f) stops the save as a full disk does: the
// reason given, the old file whole, no temporary file left.
TEST_F(ContactsCommand, AFileSizeLimitIsAFailedWriteNotACrash) {
  const std::string directory = Phonelis({Record("Ann", "1", "")});
  Put("PHONELIS", directory);
  std::string csv = "Name,Phone\n";
  // With Ann's these make 901 records; at 91 bytes each that is 81,991 bytes, more than the limit
  // allows.
  for (int i = 0; i < 900; ++i)
    csv += "Person " + std::to_string(i) + ",555-" + std::to_string(i) + "\n";
  Put("big.csv", csv);
  const std::string program = "'" + std::string(RDK14_CONTACTS_PATH) + "'";
  // 60 blocks of 1024 bytes: room for the message, not for 900 entries.
  EXPECT_EQ(Shell(dir, "ulimit -f 60; " + program + " import big.csv 2>err.txt"), 1);
  // By default a process that writes past this limit is ended by SIGXFSZ. Code 1 and this message
  // show that the program got the error from its write instead and could still report it. The path
  // begins with "./" because no --dir is given and the shell has changed into the folder.
  EXPECT_EQ(Get("err.txt"),
            "rdk14-contacts: cannot write the directory ./PHONELIS: File too large (the old file "
            "is left whole); nothing written\n");
  EXPECT_EQ(Get("PHONELIS"), directory);
  // The exact set of names is what shows that no partly written temporary file stays.
  EXPECT_EQ(Names(), (std::set<std::string>{"PHONELIS", "big.csv", "err.txt"}));

  // The same import without a limit, so that the export has 901 entries to write and runs past its
  // own, smaller limit.
  ASSERT_EQ(Shell(dir, program + " import big.csv 2>/dev/null"), 0);
  EXPECT_EQ(Shell(dir, "ulimit -f 20; " + program + " export out.csv 2>err.txt"), 1);
  EXPECT_EQ(Get("err.txt"),
            "rdk14-contacts: cannot write out.csv: File too large; nothing written\n");
  // Another program could take a file cut short for the whole directory, so none may be left.
  EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

TEST_F(ContactsCommand, AnImportClearsWhatKilledSavesLeftBehind) {
  Put("PHONELIS", kNewDesk);
  Put("good.vcf", "BEGIN:VCARD\r\nFN:B\r\nTEL:2\r\nEND:VCARD\r\n");
  // Gets a process number that belongs to no running process: the child ends at once and waitpid
  // collects it, since a child not yet collected would still count as existing. _exit skips the
  // exit handlers and stream buffers that the child copied from the test program.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  // Carries the number of the process just ended, which is what marks it as left over and not as a
  // save still under way.
  const std::string leftover = ".PHONELIS.tmp-" + std::to_string(gone) + "-0";
  Put(leftover, kNewDesk);
  // The dry run goes first, while the leftover is still there to be spared; the real import after
  // it then removes the file.
  EXPECT_EQ(Run({"--dry-run", "import", (dir / "good.vcf").string()}).code, 0);
  EXPECT_TRUE(fs::exists(dir / leftover)) << "a dry run writes nothing";
  EXPECT_EQ(Run({"import", (dir / "good.vcf").string()}).code, 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"PHONELIS", "good.vcf"}));
}

TEST_F(ContactsCommand, DryRunWritesNothing) {
  Put("PHONELIS", kNewDesk);
  Outcome imported = Run({"--dry-run", "import", Fixture("mail.csv")});
  EXPECT_EQ(imported.code, 0);
  // The first 24 characters show "would import" and the count of 5, the same number a real import
  // of this file reports.
  EXPECT_EQ(imported.err.substr(0, 24), "would import 5 entries f");
  EXPECT_EQ(Get("PHONELIS"), kNewDesk);
  // The option stands after the command here and before it in the import above; both places must
  // work.
  Outcome exported = Run({"export", "--dry-run", (dir / "x.vcf").string()});
  EXPECT_EQ(exported.code, 0);
  EXPECT_EQ(exported.err, "would export 0 entries to " + (dir / "x.vcf").string() + "\n");
  EXPECT_FALSE(fs::exists(dir / "x.vcf"));
}

TEST_F(ContactsCommand, ExportRefusesWhatItCannotDoSoundly) {
  // The folder has no PHONELIS yet, and an export must say so rather than write an empty file.
  Outcome none = Run({"export", (dir / "x.csv").string()});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("there is no directory "), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(dir / "x.csv"));

  const std::string directory = Phonelis({Record("Ann", "1", "")});
  // Stored under a lower-case name, which the command must find as well: the export to standard
  // output below reads Ann from it.
  Put("phonelis", directory);
  // The path has no extension that tells the format, so the format is given. Without it the
  // command line itself would be at fault, and the run would not get as far as seeing that it
  // would write over its own source.
  Outcome over = Run({"--format", "csv", "export", (dir / "phonelis").string()});
  EXPECT_EQ(over.code, 1);
  EXPECT_NE(over.err.find("is the directory itself; nothing written"), std::string::npos);
  EXPECT_EQ(Get("phonelis"), directory);

  // Also covers the option written as one word with "=". With the cards on standard output the
  // message has to go to the error stream, or it would end up in the data.
  Outcome out = Run({"--format=vcard", "export", "-"});
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.out, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + PersonUid("Ann", {}) +
                         "\r\nFN:Ann\r\nN:;Ann;;;\r\nitem1.TEL:1\r\n"
                         "item1.X-RINGDECK-ENTRY:Ann;1;\r\nX-RINGDECK-CHECK:fb8ef54a02abf345\r\n"
                         "END:VCARD\r\n");
  EXPECT_EQ(out.err, "exported 1 entry to standard output\n");
}

TEST_F(ContactsCommand, BadCommandLinesGetTheUsage) {
  // The faults are a missing command or file, an unknown command or option, one file too many, a
  // format that cannot be told or written, standard input named twice, a missing or empty value,
  // and --charset on an export. None of the named files exists. Since a missing input gives 1,
  // code 2 shows that the command line was refused before a file was opened.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate"},
      {"import"},
      {"export", "a.csv", "b.csv"},
      {"import", "notes.doc"},
      {"export", "contacts.txt"},  // tab-separated text is read, never written
      {"import", "-"},
      {"--format", "xml", "import", "a.vcf"},
      {"import", "a.vcf", "--format"},
      {"--format", "csv", "import", "-", "-"},
      {"--bogus", "import", "a.vcf"},
      {"--charset", "UTF-16", "export", "a.vcf"},
      {"import", "a.vcf", "--charset="},
  };
  for (const std::vector<std::string>& args : bad) {
    Outcome result = Run(args);
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    EXPECT_EQ(result.code, 2) << shown;
    // The line break in front of "usage" shows that a message about the fault comes before it.
    EXPECT_NE(result.err.find("\nusage: rdk14-contacts"), std::string::npos) << shown << result.err;
  }
  // Checked after the whole list, so one look shows that none of these runs created a file.
  EXPECT_TRUE(Names().empty());
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.substr(0, 21), "usage: rdk14-contacts");
  // --version goes before the other arguments: import without a file would otherwise be a usage
  // error with code 2.
  Outcome version = Run({"--dry-run", "--version", "import"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("rdk14-contacts ") + RINGDECK_VERSION + "\n");
  EXPECT_TRUE(version.err.empty());
}

// The installed program as a shell runs it: standard input and output, exit codes.
TEST_F(ContactsCommand, TheProgramReadsStandardInputAndWritesStandardOutput) {
  // Binds the test's folder, so the commands below need no --dir; the program works on the current
  // folder.
  auto Shell = [&](const std::string& command) {
    int status = std::system(("cd '" + dir.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string program = RDK14_CONTACTS_PATH;
  // Standard input has no file name to tell the format by, so --format is required here; the list
  // of bad command lines has the same import without it.
  EXPECT_EQ(
      Shell("'" + program + "' --format vcard import - <'" + Fixture("phone.vcf") + "' 2>err.txt"),
      0);
  // 109 bytes are the summary's first line with its line break. Lines about single names may
  // follow and are not compared here.
  EXPECT_EQ(Get("err.txt").substr(0, 109),
            "imported 7 entries from standard input (1 card without a number skipped, 4 texts "
            "cut, 1 card transliterated)\n");
  EXPECT_EQ(Get("PHONELIS"), ReadBytes(Fixture("phone.PHONELIS")));
  // Here the option comes last, after the "-" it applies to, and the message is thrown away so
  // that out.csv holds the data alone.
  EXPECT_EQ(Shell("'" + program + "' export - --format csv >out.csv 2>/dev/null"), 0);
  // 65 bytes cover the heading row, 29 with its CR LF, and the first entry up to the start of its
  // notes. The ü takes two bytes, as the export is UTF-8 while PHONELIS holds CP437.
  EXPECT_EQ(Get("out.csv").substr(0, 65),
            "Name,Number,Notes,No Prefix\r\nJ\xC3\xBCrgen M\xC3\xBCller,+49 170 1234567,\"CEL");
  // Import without a file is a usage error, and its 2 has to reach the shell as the exit status of
  // the program.
  EXPECT_EQ(Shell("'" + program + "' import 2>/dev/null"), 2);
}

}  // namespace
