#include "contacts/contacts_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "contacts/text_conversion.h"
#include "stored/directory.h"
#include "platform/folder_lock.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = FIXTURE_DIR;
const std::string kNewDesk = "1\r\n" + std::string(kEntryWidth, ' ') + "\r\n";

std::string Record(const std::string& name, const std::string& number, const std::string& notes) {
  return PadCut(name, kNameWidth) + PadCut(number, kNumberWidth) + PadCut(notes, kNotesWidth);
}

// PHONELIS bytes for these records.
std::string Phonelis(const std::vector<std::string>& records) {
  std::string bytes = std::to_string(records.size()) + "\r\n";
  for (const std::string& record : records) bytes += record + "\r\n";
  return bytes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class ContactsCommand : public ::testing::Test {
 protected:
  ContactsCommand() {
    std::string templ = (fs::temp_directory_path() / "rdk14-contacts-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir = templ;
  }
  ~ContactsCommand() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  Outcome Run(std::vector<std::string> args, const std::string& input = "") {
    return RunIn(dir, std::move(args), input);
  }
  static Outcome RunIn(const fs::path& folder, std::vector<std::string> args,
                       const std::string& input = "") {
    args.insert(args.begin(), {"--dir", folder.string()});
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    int code = RunContacts(args, in, out, err);
    return {code, out.str(), err.str()};
  }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) { return ReadBytes(dir / name); }
  std::set<std::string> Names() {
    std::set<std::string> names;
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
      {"phone.vcf", nullptr, " (1 card without a number skipped, 4 texts cut)"},
      // A new desk's one blank entry is replaced, not kept as entry 1.
      {"mail.csv", kNewDesk.c_str(), " (1 row without a number skipped, 3 texts cut)"},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "PHONELIS");
    if (c.before) Put("PHONELIS", c.before);
    std::string file = Fixture(c.file);
    Outcome result = Run({"import", file});
    std::string stem = fs::path(c.file).stem();
    EXPECT_EQ(result.code, 0) << c.file;
    EXPECT_EQ(result.err, std::string("imported ") + (stem == "phone" ? "7" : "5") +
                              " entries from " + file + c.summary + "\n");
    EXPECT_EQ(Get("PHONELIS"), ReadBytes(Fixture(stem + ".PHONELIS"))) << c.file;
  }
}

TEST_F(ContactsCommand, ImportAddsAfterTheEntriesAndSkipsWhatIsThere) {
  const std::string existing = Record("Olivia Hart", "+44 7700 900123", "mine");
  const std::string other = Record("Someone", "1", "");
  Put("PHONELIS", Phonelis({existing, other}));
  Outcome first = Run({"import", Fixture("mail.csv")});
  EXPECT_EQ(first.code, 0);
  EXPECT_NE(first.err.find("imported 4 entries from "), std::string::npos) << first.err;
  EXPECT_NE(first.err.find(", 1 duplicate skipped)"), std::string::npos) << first.err;
  std::string after = Get("PHONELIS");
  EXPECT_EQ(after.substr(0, 3 + 2 * 91), Phonelis({existing, other}).replace(0, 1, "6"));

  Outcome again = Run({"import", Fixture("mail.csv")});
  EXPECT_EQ(again.code, 0);
  EXPECT_NE(again.err.find("imported 0 entries from "), std::string::npos) << again.err;
  EXPECT_NE(again.err.find(", 5 duplicates skipped)"), std::string::npos) << again.err;
  EXPECT_EQ(Get("PHONELIS"), after);
}

TEST_F(ContactsCommand, ImportStopsAtAThousandEntries) {
  std::vector<std::string> records;
  for (int i = 1; i <= 998; ++i) records.push_back(Record("N" + std::to_string(i), "1", ""));
  Put("PHONELIS", Phonelis(records));
  Outcome result = Run({"import", Fixture("phone.vcf")});
  EXPECT_EQ(result.code, 0);
  EXPECT_NE(result.err.find("imported 2 entries from "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("5 numbers left out: the directory is full (1000 entries))"),
            std::string::npos)
      << result.err;
  DirectoryTable table;
  ASSERT_EQ(ReadDirectoryFile(dir, table), DirectoryRead::kRead);
  EXPECT_EQ(table.count, 1000);
  EXPECT_EQ(TrimRight(table.Entry(1000).Number()), "030 1234 5678");

  Outcome full = Run({"import", Fixture("mail.csv")});
  EXPECT_EQ(full.code, 0);
  EXPECT_NE(full.err.find("imported 0 entries"), std::string::npos) << full.err;
}

TEST_F(ContactsCommand, ExportThenImportGivesTheSameDirectory) {
  const std::string directory = Phonelis({
      Record("Smith, Jones; \"Q\" \\", "X555-0100", "CELL commas, semis; quotes \" \\n"),
      Record("M\x81ller \x82t\xE1 \x9C\xB0\xDB", "+49 30 1234", "Gro\xE1vater"),
      // Box characters take three bytes in UTF-8: the NOTE line must be folded.
      Record(std::string(kNameWidth, 'n'), std::string(kNumberWidth, '9'),
             std::string(kNotesWidth, '\xDB')),
      Record("No notes", "1", ""),
  });
  for (const char* file : {"out.csv", "out.vcf"}) {
    fs::create_directories(dir / "from");
    Put("from/PHONELIS", directory);
    Outcome exported = RunIn(dir / "from", {"export", (dir / file).string()});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.err, "exported 4 entries to " + (dir / file).string() + "\n");
    Outcome imported = Run({"import", (dir / file).string()});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(Get("PHONELIS"), directory) << file << "\n" << Get(file);
    fs::remove(dir / "PHONELIS");
  }
  EXPECT_EQ(Get("out.csv").substr(0, 19), "Name,Number,Notes\r\n");
  std::istringstream vcard(Get("out.vcf"));
  int folded = 0;
  for (std::string line; std::getline(vcard, line);) {
    EXPECT_LE(line.size(), 75u + 1) << line;  // with its CR
    EXPECT_TRUE(IsValidUtf8(line)) << "folded inside a character: " << line;
    folded += line[0] == ' ';
  }
  EXPECT_EQ(folded, 1);
}

TEST_F(ContactsCommand, RefusalsLeaveTheDirectoryAsItWas) {
  const std::string good = Phonelis({Record("Ann", "1", "")});
  struct Case {
    const char* what;
    std::string phonelis;  // empty: PHONELIS is a folder, which cannot be read
    bool lock;
    std::vector<std::string> files;
    std::string message;
  };
  const std::string badVcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nTEL 1\r\nEND:VCARD\r\n";
  const std::string goodVcard = "BEGIN:VCARD\r\nFN:B\r\nTEL:2\r\nEND:VCARD\r\n";
  const Case cases[] = {
      {"unreadable", "", false, {"good.vcf"}, "cannot read the directory "},
      {"damaged", "3\r\n" + Record("Ann", "1", "") + "\r\n", false, {"good.vcf"}, "is damaged"},
      {"locked", good, true, {"good.vcf"}, "is open in a running desk (rdk14); end it first"},
      {"malformed",
       good,
       false,
       {"good.vcf", "bad.vcf"},
       "bad.vcf: line 4: a line without a colon"},
      {"malformed CSV", good, false, {"bad.csv"}, "bad.csv: line 2: text after the closing quote"},
      {"missing input", good, false, {"good.vcf", "none.csv"}, "none.csv: No such file"},
  };
  for (const Case& c : cases) {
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
    FolderLock desk;
    if (c.lock) {
      ASSERT_EQ(desk.Take(dir), FolderLock::Outcome::kHeld);
    }
    std::set<std::string> names = Names();
    std::vector<std::string> args = {"import"};
    for (const std::string& file : c.files) args.push_back((dir / file).string());
    Outcome result = Run(args);
    EXPECT_EQ(result.code, 1) << c.what;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
    EXPECT_NE(result.err.find("; nothing written\n"), std::string::npos) << c.what;
    EXPECT_EQ(Names(), names) << c.what;
    if (!c.phonelis.empty()) {
      EXPECT_EQ(Get("PHONELIS"), c.phonelis) << c.what;
    }
  }
}

TEST_F(ContactsCommand, DryRunWritesNothing) {
  Put("PHONELIS", kNewDesk);
  Outcome imported = Run({"--dry-run", "import", Fixture("mail.csv")});
  EXPECT_EQ(imported.code, 0);
  EXPECT_EQ(imported.err.substr(0, 24), "would import 5 entries f");
  EXPECT_EQ(Get("PHONELIS"), kNewDesk);
  Outcome exported = Run({"export", "--dry-run", (dir / "x.vcf").string()});
  EXPECT_EQ(exported.code, 0);
  EXPECT_EQ(exported.err, "would export 0 entries to " + (dir / "x.vcf").string() + "\n");
  EXPECT_FALSE(fs::exists(dir / "x.vcf"));
}

TEST_F(ContactsCommand, ExportRefusesWhatItCannotDoSoundly) {
  Outcome none = Run({"export", (dir / "x.csv").string()});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("there is no directory "), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(dir / "x.csv"));

  const std::string directory = Phonelis({Record("Ann", "1", "")});
  Put("phonelis", directory);
  Outcome over = Run({"--format", "csv", "export", (dir / "phonelis").string()});
  EXPECT_EQ(over.code, 1);
  EXPECT_NE(over.err.find("is the directory itself; nothing written"), std::string::npos);
  EXPECT_EQ(Get("phonelis"), directory);

  Outcome out = Run({"--format=vcard", "export", "-"});
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.out, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN:;Ann;;;\r\nTEL:1\r\nEND:VCARD\r\n");
  EXPECT_EQ(out.err, "exported 1 entry to standard output\n");
}

TEST_F(ContactsCommand, BadCommandLinesGetTheUsage) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate"},
      {"import"},
      {"export", "a.csv", "b.csv"},
      {"import", "notes.txt"},
      {"import", "-"},
      {"--format", "xml", "import", "a.vcf"},
      {"import", "a.vcf", "--format"},
      {"--format", "csv", "import", "-", "-"},
      {"--bogus", "import", "a.vcf"},
  };
  for (const std::vector<std::string>& args : bad) {
    Outcome result = Run(args);
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    EXPECT_EQ(result.code, 2) << shown;
    EXPECT_NE(result.err.find("\nusage: rdk14-contacts"), std::string::npos) << shown << result.err;
  }
  EXPECT_TRUE(Names().empty());
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.substr(0, 21), "usage: rdk14-contacts");
}

// The installed program as a shell runs it: standard input and output, exit codes.
TEST_F(ContactsCommand, TheProgramReadsStandardInputAndWritesStandardOutput) {
  auto Shell = [&](const std::string& command) {
    int status = std::system(("cd '" + dir.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string program = RDK14_CONTACTS_PATH;
  EXPECT_EQ(
      Shell("'" + program + "' --format vcard import - <'" + Fixture("phone.vcf") + "' 2>err.txt"),
      0);
  EXPECT_EQ(Get("err.txt"),
            "imported 7 entries from standard input (1 card without a number skipped, 4 texts "
            "cut)\n");
  EXPECT_EQ(Get("PHONELIS"), ReadBytes(Fixture("phone.PHONELIS")));
  EXPECT_EQ(Shell("'" + program + "' export - --format csv >out.csv 2>/dev/null"), 0);
  EXPECT_EQ(Get("out.csv").substr(0, 55),
            "Name,Number,Notes\r\nJ\xC3\xBCrgen M\xC3\xBCller,+49 170 1234567,\"CEL");
  EXPECT_EQ(Shell("'" + program + "' import 2>/dev/null"), 2);
}

}  // namespace
