// What rdk14-contacts writes into a vdir and beside PHONELIS when the
// cards come from anyone who can write to the address book, and when a
// sync is killed or meets another writer: nothing outside the vdir, never
// through a link, every kill point settling to the sync without the kill,
// and no other program's change overwritten.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "contacts/contacts_command.h"
#include "contacts/vdir.h"
#include "contact_text.h"
#include "phonelis_bytes.h"
#include "stored/directory.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every file below `dir` (links as links) and what it holds.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().lexically_relative(dir).string();
    if (it->is_symlink()) {
      files[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      files[name] = ReadBytes(it->path());
    }
  }
  return files;
}

// A process id that no process has: one of a child already reaped.
pid_t GonePid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

bool HaveStrace() {
  return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
}

class VdirWrites : public ::testing::Test {
 public:
  VdirWrites() {
    std::string templ = (fs::temp_directory_path() / "rdk14-vdirw-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    root = templ;
    desk = root / "desk";
    vdir = root / "vdir";
    outside = root / "outside";
    Reset();
  }
  ~VdirWrites() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Reset() {
    for (const char* dir : {"desk", "vdir", "outside"}) {
      fs::remove_all(root / dir);
      fs::create_directory(root / dir);
    }
  }

  std::string Run(const std::string& command, int expected = 0) {
    std::vector<std::string> args = {"--dir", desk.string(), command, "--vdir", vdir.string()};
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunContacts(args, in, out, err), expected) << err.str();
    return err.str();
  }
  // The real program under strace, `inject` its fault injection; its exit
  // status (128 + the signal when killed).
  int RunTraced(const std::string& command, const std::string& inject) {
    // LeakSanitizer cannot work under ptrace.
    std::string line = "ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null " + inject + " " RDK14_CONTACTS_PATH " --dir '" +
                       desk.string() + "' " + command + " --vdir '" + vdir.string() +
                       "' >/dev/null 2>&1";
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void PutDesk(const std::vector<std::string>& records) {
    Put(desk / "PHONELIS", Phonelis(records));
  }
  // The desk's records (blanks kept), edited by `change` and written back.
  void EditDesk(const std::function<void(std::vector<std::string>&)>& change) {
    std::string bytes = ReadBytes(desk / "PHONELIS");
    std::vector<std::string> records;
    std::size_t at = bytes.find("\r\n") + 2;
    while (at + kEntryWidth <= bytes.size()) {
      records.push_back(bytes.substr(at, kEntryWidth));
      at += kEntryWidth + 2;
    }
    change(records);
    PutDesk(records);
  }
  std::map<std::string, std::string> Cards() {
    std::map<std::string, std::string> cards;
    for (const auto& [file, bytes] : Tree(vdir)) {
      if (file[0] != '.') cards[file] = bytes;
    }
    return cards;
  }

  fs::path root;
  fs::path desk;
  fs::path vdir;
  fs::path outside;
};

// A UID is the server's to choose: the card written for it is a plain file
// of the vdir whatever it holds.
TEST_F(VdirWrites, AUidNeverChoosesAPathOutsideTheVdir) {
  const std::string uids[] = {"../outside/pwn", (root / "outside" / "abs").string(), ".hidden",
                              "..", "a b/c\\d", std::string(300, 'x')};
  for (const std::string& uid : uids) {
    SCOPED_TRACE(uid);
    Reset();
    Put(vdir / "srv.vcf", ServerCard(uid, {"FN:Ann Lee", "TEL:555 0100"}));
    Run("sync");
    // Gone from the server while the number changed here: the sync writes
    // the card again, under a name made from its UID.
    fs::remove(vdir / "srv.vcf");
    PutDesk({Record("Ann Lee", "555 0111", "")});
    std::string said = Run("sync");
    EXPECT_NE(said.find("the vdir 1 added"), std::string::npos) << said;
    EXPECT_TRUE(Tree(outside).empty());
    std::map<std::string, std::string> cards = Cards();
    ASSERT_EQ(cards.size(), 1u);
    const std::string& file = cards.begin()->first;
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_NE(file[0], '.');
    EXPECT_LE(file.size(), 255u);
    EXPECT_NE(cards.begin()->second.find("UID:"), std::string::npos);
    EXPECT_NE(cards.begin()->second.find("555 0111"), std::string::npos);
    // The card is found again by its UID: nothing more to do.
    EXPECT_NE(Run("sync").find("the vdir 0 added, 0 changed, 0 removed"), std::string::npos);
    EXPECT_EQ(Cards(), cards);
  }
}

// Random UIDs, made mostly of the bytes that steer paths: every name is
// one plain card file inside the vdir (fuzz/card_file_name_fuzz.cpp goes
// further).
TEST(CardFileName, EveryUidNamesAPlainCardFileInsideTheVdir) {
  std::mt19937 random(29);
  const std::string steering("/.\\\0 %~:@-+_", 12);
  const fs::path vdir = "/vdir";
  for (int i = 0; i < 20000; ++i) {
    std::string uid(random() % 300, ' ');
    for (char& c : uid) {
      c = random() % 3 == 0 ? static_cast<char>(random() % 256)
                            : steering[random() % steering.size()];
    }
    const std::string file = CardFileName(uid);
    ASSERT_TRUE(IsCardFileName(file)) << uid;
    ASSERT_LE(file.size(), 255u);
    ASSERT_EQ(file.find_first_of(std::string("/\0", 2)), std::string::npos) << uid;
    ASSERT_EQ((vdir / file).lexically_normal().parent_path(), vdir) << uid;
  }
  EXPECT_EQ(CardFileName("rdk14-16566419b10316b4"), "rdk14-16566419b10316b4.vcf");
  EXPECT_EQ(CardFileName("a@b.example+1"), "a@b.example+1.vcf");
  EXPECT_EQ(CardFileName("../x"), CardFileName("../x"));
  EXPECT_NE(CardFileName("../x"), CardFileName("../y"));
}

// A link in the vdir is read only when it ends at a card inside it, and
// nothing is ever written through one.
TEST_F(VdirWrites, LinksInTheVdirAreNeverWrittenThrough) {
  const std::string bashrc = "alias ls='ls --color'\n";
  Put(outside / "bashrc", bashrc);

  // Export: a link planted under the name the export gives a person.
  PutDesk({Record("Ann Lee", "555 0100", "")});
  Run("export");
  const std::string annFile = Cards().begin()->first;
  fs::remove(vdir / annFile);
  fs::create_symlink("../outside/bashrc", vdir / annFile);
  fs::remove(vdir / ".ringdeck-export");
  fs::create_symlink("../outside/bashrc", vdir / ".ringdeck-export");
  PutDesk({Record("Ann Lee", "555 0111", "")});
  Run("export");
  EXPECT_EQ(ReadBytes(outside / "bashrc"), bashrc);
  EXPECT_FALSE(fs::is_symlink(vdir / annFile));
  EXPECT_NE(ReadBytes(vdir / annFile).find("555 0111"), std::string::npos);
  EXPECT_FALSE(fs::is_symlink(vdir / ".ringdeck-export"));

  // Sync: a link out of the vdir is no card (its target neither read nor
  // written); one to a card inside it is, and is replaced, not written to.
  Reset();
  Put(outside / "bashrc", bashrc);
  const std::string evil = ServerCard("evil", {"FN:Eve Fox", "TEL:555 0400"});
  Put(outside / "evil.vcf", evil);
  fs::create_symlink("../outside/evil.vcf", vdir / "evil.vcf");
  fs::create_directory(vdir / "sub");
  const std::string ann = ServerCard("ann", {"FN:Ann Lee", "TEL:555 0100"});
  Put(vdir / "sub" / "kept.vcf", ann);
  fs::create_symlink("sub/kept.vcf", vdir / "ann.vcf");
  std::string said = Run("sync");
  EXPECT_EQ(ReadBytes(desk / "PHONELIS"), Phonelis({Record("Ann Lee", "555 0100", "")})) << said;
  PutDesk({Record("Ann Lee", "555 0111", "")});
  Run("sync");
  EXPECT_EQ(ReadBytes(outside / "evil.vcf"), evil);
  EXPECT_EQ(ReadBytes(vdir / "sub" / "kept.vcf"), ann);
  EXPECT_FALSE(fs::is_symlink(vdir / "ann.vcf"));
  EXPECT_NE(ReadBytes(vdir / "ann.vcf").find("555 0111"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(vdir / "evil.vcf"));
  EXPECT_EQ(ReadBytes(outside / "bashrc"), bashrc);
}

// The changes of both sides that one sync carries, and what the user does
// after it.
class KilledSync : public VdirWrites {
 public:
  void Start() {
    Reset();
    Put(vdir / "ann.vcf", ServerCard("ann", {"FN:Ann Lee", "TEL:555 0100"}));
    Put(vdir / "bob.vcf", ServerCard("bob", {"FN:Bob Ray", "TEL:555 0200"}));
    Put(vdir / "dan.vcf", ServerCard("dan", {"FN:Dan Oak", "TEL:555 0500"}));
    Run("sync");
    // Here: Ann's number, Dan removed, Cy added; there: Bob's number, Eve added.
    PutDesk({Record("Ann Lee", "555 0111", ""), Record("Bob Ray", "555 0200", ""),
             Record("Cy Dee", "555 0300", "")});
    Put(vdir / "bob.vcf", ServerCard("bob", {"FN:Bob Ray", "TEL:555 0222"}));
    Put(vdir / "eve.vcf", ServerCard("eve", {"FN:Eve Fox", "TEL:555 0400"}));
  }
  // Afterwards, at the desk (wherever the sync got to): Cy removed again,
  // Ann's number changed once more.
  void ChangeAfter() {
    EditDesk([](std::vector<std::string>& records) {
      std::vector<std::string> kept;
      for (std::string record : records) {
        if (record.rfind("Cy Dee", 0) == 0) continue;
        if (record.rfind("Ann Lee", 0) == 0) record = Record("Ann Lee", "555 0122", "");
        kept.push_back(record);
      }
      records = kept;
    });
  }
  std::pair<std::string, std::map<std::string, std::string>> State() {
    return {ReadBytes(desk / "PHONELIS"), Cards()};
  }
};

TEST_F(KilledSync, EveryKillPointSettlesAsTheSyncWithoutIt) {
  if (!HaveStrace()) GTEST_SKIP() << "strace cannot run here";
  Start();
  Run("sync");
  ChangeAfter();
  Run("sync");
  const auto unkilled = State();
  ASSERT_EQ(unkilled.first,
            Phonelis({Record("Ann Lee", "555 0122", ""), Record("Bob Ray", "555 0222", ""),
                      Record("Eve Fox", "555 0400", "")}));

  // Killed at each rename and removal (every step that changes what a
  // name holds) and at each flush, and with the disk full at each flush:
  // strace counts each system call on its own.
  std::vector<std::string> faults;
  for (const char* call : {"rename", "renameat", "renameat2", "unlinkat", "fsync", "syncfs"}) {
    faults.push_back(std::string("-e trace=") + call + " -e inject=" + call + ":signal=KILL:when=");
  }
  faults.push_back("-e trace=fsync -e inject=fsync:error=ENOSPC:when=");
  faults.push_back("-e trace=syncfs -e inject=syncfs:error=ENOSPC:when=");
  int points = 0;
  for (const std::string& fault : faults) {
    for (int when = 1; when < 40; ++when) {
      SCOPED_TRACE(fault + std::to_string(when));
      Start();
      if (RunTraced("sync", fault + std::to_string(when)) == 0) break;
      ++points;
      ChangeAfter();
      Run("sync");
      EXPECT_EQ(State(), unkilled);
      EXPECT_NE(Run("sync").find(": the directory 0 added, 0 changed, 0 removed; the vdir 0 added, "
                                 "0 changed, 0 removed\n"),
                std::string::npos);
    }
  }
  // The record, each card written and removed, PHONELIS, the record again.
  EXPECT_GE(points, 20);
}

// An export killed anywhere leaves no card that a later export does not
// know for its own: the persons removed since go with their cards.
TEST_F(KilledSync, AKilledExportLeavesNoCardOfARemovedPerson) {
  if (!HaveStrace()) GTEST_SKIP() << "strace cannot run here";
  auto start = [&] {
    Reset();
    PutDesk({Record("Ann Lee", "555 0100", ""), Record("Bob Ray", "555 0200", "")});
    Run("export");
    PutDesk({Record("Ann Lee", "555 0111", ""), Record("Bob Ray", "555 0200", ""),
             Record("Cy Dee", "555 0300", "")});
  };
  auto after = [&] {
    PutDesk({Record("Ann Lee", "555 0122", "")});
    Run("export");
    return Cards();
  };
  start();
  Run("export");
  const auto unkilled = after();
  ASSERT_EQ(unkilled.size(), 1u);
  int points = 0;
  for (const char* call : {"rename", "renameat", "renameat2", "unlinkat", "fsync", "syncfs"}) {
    for (int when = 1; when < 40; ++when) {
      const std::string fault = std::string("-e trace=") + call + " -e inject=" + call +
                                ":signal=KILL:when=" + std::to_string(when);
      SCOPED_TRACE(fault);
      start();
      if (RunTraced("export", fault) == 0) break;
      ++points;
      EXPECT_EQ(after(), unkilled);
    }
  }
  EXPECT_GE(points, 5);
}

// A card a program changes while the sync runs (between its reading and
// the writing of the desk's change) is left as that program wrote it.
TEST_F(VdirWrites, ACardChangedWhileTheSyncRunsIsKept) {
  if (!HaveStrace()) GTEST_SKIP() << "strace cannot run here";
  Put(vdir / "bob.vcf", ServerCard("bob", {"FN:Bob Ray", "TEL:555 0200"}));
  Run("sync");
  PutDesk({Record("Bob Ray", "555 0222", "")});
  const std::string edited = ServerCard("bob", {"FN:Bob Ray", "TEL:555 0200", "EMAIL:bob@example.org"});
  // Each flush held for a while: time for the edit once the sync has
  // begun to write the card.
  std::thread edit([&] {
    for (int i = 0; i < 500; ++i) {
      for (const auto& entry : fs::directory_iterator(vdir)) {
        if (entry.path().filename().string().rfind(".bob.vcf.tmp-", 0) == 0) {
          Put(vdir / "bob.vcf.new", edited);
          fs::rename(vdir / "bob.vcf.new", vdir / "bob.vcf");
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const int status =
      RunTraced("sync", "-e trace=fsync,syncfs -e inject=fsync,syncfs:delay_exit=1500000");
  edit.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadBytes(vdir / "bob.vcf"), edited);
  // The next sync meets both changes, made since the last one, and merges
  // them: the desk's number on the card, the card's e-mail in the notes.
  const std::string said = Run("sync");
  EXPECT_NE(said.find("the directory 0 added, 1 changed, 0 removed; the vdir 0 added, 1 changed"),
            std::string::npos)
      << said;
  const std::string card = ReadBytes(vdir / "bob.vcf");
  EXPECT_NE(card.find("EMAIL:bob@example.org"), std::string::npos) << card;
  EXPECT_NE(card.find("555 0222"), std::string::npos) << card;
  const std::string phonelis = ReadBytes(desk / "PHONELIS");
  EXPECT_NE(phonelis.find(Record("Bob Ray", "555 0222", "bob@example.org")), std::string::npos)
      << phonelis;
}

// Temporary files a killed write left go at the start of the next command,
// as PHONELIS's do; those of a live process, and other programs' files,
// stay.
TEST_F(VdirWrites, KilledWritesLeftoversAreSwept) {
  const std::string gone = std::to_string(GonePid());
  const std::string live = std::to_string(getpid());
  PutDesk({Record("Ann Lee", "555 0100", "")});
  for (const char* command : {"sync", "export", "import"}) {
    SCOPED_TRACE(command);
    const std::vector<fs::path> swept = {vdir / (".rdk14-0123456789abcdef.vcf.tmp-" + gone + "-0"),
                                         vdir / (".ann.vcf.tmp-" + gone + "-3"),
                                         vdir / ("..ringdeck-export.tmp-" + gone + "-1"),
                                         desk / (".VDIRSYNC.DAT.tmp-" + gone + "-2")};
    const std::vector<fs::path> kept = {vdir / (".ann.vcf.tmp-" + live + "-0"),
                                        vdir / (".notes.txt.tmp-" + gone + "-0"),
                                        desk / (".OTHER.DAT.tmp-" + gone + "-0")};
    for (const fs::path& file : swept) Put(file, "Ann Lee;555 0100");
    for (const fs::path& file : kept) Put(file, "Ann Lee;555 0100");
    Run(command);
    for (const fs::path& file : swept) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    for (const fs::path& file : kept) fs::remove(file);
  }
}

}  // namespace
