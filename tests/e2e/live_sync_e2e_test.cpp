// A desk left open all day beside rdk14-contacts: a sync reaches the open
// desk's screen without a key, an entry being typed waits for nobody and
// loses nothing, a sync killed at any moment loses nothing either, and the
// programs the desk starts get none of its descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_harness.h"

using e2e::Options;
using e2e::Terminal;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string Contacts() {
  return std::string(BUILD_DIR) + "/rdk14-contacts";
}

struct Ran {
  int status = -1;
  std::string err;
};

// rdk14-contacts with `args` in `dir`; its exit status and standard error.
Ran RunContacts(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"sh", "-c", "cd \"$1\" && shift && exec \"$@\" 2>&1",
                                   "sh", dir,  Contacts()};
  argv.insert(argv.end(), args.begin(), args.end());
  Ran ran;
  ran.err = e2e::Run(argv, &ran.status);
  return ran;
}

// A card as a phone writes one: no entry of the desk's in it.
std::string PhoneCard(const std::string& uid, const std::string& name, const std::string& number) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:;" + name +
         ";;;\r\nTEL:" + number + "\r\nEND:VCARD\r\n";
}

// Put in place as vdirsyncer does: written aside, then renamed.
void PutCard(const fs::path& file, const std::string& bytes) {
  const fs::path aside = file.parent_path() / ("." + file.filename().string() + ".new");
  e2e::WriteFile(aside.string(), bytes);
  fs::rename(aside, file);
}

// The card file whose FN is `name`.
fs::path CardOf(const fs::path& vdir, const std::string& name) {
  for (const fs::directory_entry& entry : fs::directory_iterator(vdir)) {
    if (e2e::ReadFile(entry.path().string()).find("\nFN:" + name + "\r") != std::string::npos) {
      return entry.path();
    }
  }
  return {};
}

std::string UidOf(const fs::path& card) {
  static const std::regex uid("\nUID:([^\r\n]*)");
  std::smatch m;
  const std::string bytes = e2e::ReadFile(card.string());
  return std::regex_search(bytes, m, uid) ? m[1].str() : "";
}

// The entries of a PHONELIS, name to every record with that name.
std::multimap<std::string, std::string> Entries(const std::string& phonelis) {
  std::multimap<std::string, std::string> entries;
  std::size_t at = phonelis.find("\r\n");
  while (at != std::string::npos && at + 2 + 89 <= phonelis.size()) {
    const std::string record = phonelis.substr(at + 2, 89);
    std::string name = record.substr(0, 21);
    name.erase(name.find_last_not_of(' ') + 1);
    entries.emplace(name, record);
    at = phonelis.find("\r\n", at + 2);
  }
  return entries;
}

std::set<std::string> CardNames(const fs::path& vdir, int* cards = nullptr) {
  static const std::regex fn("\nFN:([^\r\n]*)");
  std::set<std::string> names;
  int n = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(vdir)) {
    if (entry.path().extension() != ".vcf") continue;
    ++n;
    std::smatch m;
    const std::string bytes = e2e::ReadFile(entry.path().string());
    if (std::regex_search(bytes, m, fn)) names.insert(m[1].str());
  }
  if (cards) *cards = n;
  return names;
}

const char* kSettled =
    "the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 0 changed, 0 removed";

// A desk at its main screen over a folder that has been synced with V.
struct SyncedDesk {
  std::string dir = e2e::MakeTempDir();
  fs::path vdir = fs::path(dir) / "V";

  explicit SyncedDesk(const std::vector<std::string>& records) {
    e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile(records));
    fs::create_directory(vdir);
    const Ran first = RunContacts(dir, {"sync", "--vdir", "V"});
    if (first.status != 0) ADD_FAILURE() << first.err;
  }
  Ran Sync() const { return RunContacts(dir, {"sync", "--vdir", "V"}); }
};

TEST(LiveSyncE2E, ASyncReachesTheOpenDeskAndAnEntryBeingTypedKeepsItsText) {
  SyncedDesk s({e2e::Record("Ann Lee", "555 0101"), e2e::Record("Bob Roe", "555 0102")});
  Terminal t(e2e::InFolder(s.dir));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"Down"});
  ASSERT_TRUE(t.WaitFor("# 2 ")) << t.Screen();

  // A phone changes Bob's number; the sync runs while the desk sits at its
  // main screen, and the screen shows the number without a key.
  const fs::path bob = CardOf(s.vdir, "Bob Roe");
  ASSERT_FALSE(bob.empty());
  PutCard(bob, PhoneCard(UidOf(bob), "Bob Roe", "555 0222"));
  Ran synced = s.Sync();
  ASSERT_EQ(synced.status, 0) << synced.err;
  const Clock::time_point afterSync = Clock::now();
  ASSERT_TRUE(t.WaitFor("Bob Roe +│555 0222", 5)) << t.Screen();
  EXPECT_LT(Clock::now() - afterSync, std::chrono::seconds(2));
  // The highlight stayed on the entry it was on.
  EXPECT_TRUE(t.WaitFor("# 2 ")) << t.Screen();

  // Ann's notes are being typed when a new card arrives and a sync runs:
  // it waits for the edit, which keeps every letter.
  t.Keys({"Up"});
  t.Type("N");
  t.Type("typed at the desk");
  t.Settle();
  PutCard(s.vdir / "cy.vcf", PhoneCard("cy", "Cy New", "555 0333"));
  std::thread keys([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    t.Keys({"Enter"});
  });
  const Clock::time_point syncStart = Clock::now();
  synced = s.Sync();
  keys.join();
  EXPECT_GE(Clock::now() - syncStart, std::chrono::milliseconds(1000)) << "it waited";
  ASSERT_EQ(synced.status, 0) << synced.err;
  ASSERT_TRUE(t.WaitFor("Cy New +│555 0333", 2)) << t.Screen();

  synced = s.Sync();
  ASSERT_EQ(synced.status, 0) << synced.err;
  EXPECT_NE(synced.err.find(kSettled), std::string::npos) << synced.err;
  const std::multimap<std::string, std::string> entries =
      Entries(e2e::ReadFile(s.dir + "/PHONELIS"));
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.find("Ann Lee")->second,
            e2e::Record("Ann Lee", "555 0101", "typed at the desk").substr(0, 89));
  EXPECT_EQ(entries.find("Bob Roe")->second, e2e::Record("Bob Roe", "555 0222").substr(0, 89));
  EXPECT_EQ(entries.find("Cy New")->second, e2e::Record("Cy New", "555 0333").substr(0, 89));
  const std::string screen = t.Screen();
  for (const char* row :
       {"Ann Lee +│555 0101 +│typed at the desk", "Bob Roe +│555 0222", "Cy New +│555 0333"}) {
    EXPECT_TRUE(std::regex_search(screen, std::regex(row))) << row << "\n" << screen;
  }
  int cards = 0;
  EXPECT_EQ(CardNames(s.vdir, &cards), (std::set<std::string>{"Ann Lee", "Bob Roe", "Cy New"}));
  EXPECT_EQ(cards, 3);
  EXPECT_NE(e2e::ReadFile(CardOf(s.vdir, "Ann Lee").string()).find("typed at the desk"),
            std::string::npos)
      << e2e::ReadFile(CardOf(s.vdir, "Ann Lee").string());
  EXPECT_NE(e2e::ReadFile(CardOf(s.vdir, "Bob Roe").string()).find("555 0222"), std::string::npos);

  // An edit left open past the sync's wait: the sync gives up in one line,
  // with its own status, and writes nothing.
  const std::string before = e2e::ReadFile(s.dir + "/PHONELIS");
  PutCard(s.vdir / "dee.vcf", PhoneCard("dee", "Dee Late", "555 0444"));
  t.Type("N");
  t.Settle();
  synced = s.Sync();
  EXPECT_EQ(synced.status, 75);
  EXPECT_TRUE(
      std::regex_match(synced.err, std::regex("rdk14-contacts: the directory in \\. is in use by a "
                                              "running desk, rdk14 \\(process \\d+\\); try again "
                                              "later; nothing written\n")))
      << synced.err;
  EXPECT_EQ(e2e::ReadFile(s.dir + "/PHONELIS"), before);
  t.Keys({"Escape"});  // the notes as they were
  t.Settle();
  synced = s.Sync();
  EXPECT_EQ(synced.status, 0) << synced.err;
  EXPECT_TRUE(t.WaitFor("Dee Late +│555 0444", 2)) << t.Screen();

  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(t.ExitCode(), 0);
}

// Syncs killed with SIGKILL at random moments while the desk adds entries
// and saves: nothing either side wrote is lost, and the next sync settles.
TEST(LiveSyncE2E, SyncsKilledWhileTheDeskSavesLoseNothing) {
  std::vector<std::string> records;
  for (int i = 0; i < 60; ++i) {
    records.push_back(
        e2e::Record("Card " + std::to_string(100 + i), "555 1" + std::to_string(100 + i)));
  }
  SyncedDesk s(records);
  Terminal t(e2e::InFolder(s.dir));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();

  std::mt19937 random(2801);
  std::set<std::string> deskNames, phoneNames;
  int killedMidway = 0;
  constexpr int kRounds = 25;
  for (int round = 0; round < kRounds; ++round) {
    // A card from the phone, and an entry added at the desk (Ins, name,
    // number, notes: then the desk saves), while a sync runs and is killed.
    const std::string phone = "Phone " + std::to_string(round);
    PutCard(
        s.vdir / ("phone" + std::to_string(round) + ".vcf"),
        PhoneCard("phone" + std::to_string(round), phone, "555 2" + std::to_string(100 + round)));
    phoneNames.insert(phone);
    const std::string desk = "Desk " + std::to_string(round);
    deskNames.insert(desk);
    const pid_t sync = fork();
    if (sync == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      if (chdir(s.dir.c_str()) != 0 || quiet < 0) _exit(9);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execl(Contacts().c_str(), "rdk14-contacts", "sync", "--vdir", "V",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // The kill comes at a random moment after the sync's start, while the
    // desk is being typed at: a sync has only milliseconds of work here.
    const auto killAfter = std::chrono::milliseconds(random() % 400);
    std::thread killer([sync, killAfter] {
      std::this_thread::sleep_for(killAfter);
      kill(sync, SIGKILL);
    });
    t.Keys({"IC"});
    t.Type(desk);
    t.Keys({"Enter"});
    t.Type("555 3" + std::to_string(100 + round));
    t.Keys({"Enter", "Enter"});
    killer.join();
    int status = 0;
    waitpid(sync, &status, 0);
    killedMidway += WIFSIGNALED(status) ? 1 : 0;
    ASSERT_TRUE(t.WaitFor(desk + " +│555 3", 15)) << t.Screen();
  }
  RecordProperty("syncs killed before their end", killedMidway);
  EXPECT_GT(killedMidway, 0);

  // And the desk itself killed in the middle of adding an entry: its lock
  // goes with it, and that entry is there whole or not at all.
  t.Keys({"IC"});
  t.Type("Desk killed");
  t.Keys({"Enter", "Enter", "Enter"});
  std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
  kill(t.Pid(), SIGKILL);

  Ran synced;
  for (int run = 0; run < 3 && synced.err.find(kSettled) == std::string::npos; ++run) {
    synced = s.Sync();
    ASSERT_EQ(synced.status, 0) << synced.err;
  }
  EXPECT_NE(synced.err.find(kSettled), std::string::npos) << synced.err;

  const std::multimap<std::string, std::string> entries =
      Entries(e2e::ReadFile(s.dir + "/PHONELIS"));
  int cards = 0;
  const std::set<std::string> names = CardNames(s.vdir, &cards);
  for (const std::set<std::string>* side : {&deskNames, &phoneNames}) {
    for (const std::string& name : *side) {
      EXPECT_EQ(entries.count(name), 1u) << name;
      EXPECT_EQ(names.count(name), 1u) << name;
    }
  }
  const std::size_t killed = entries.count("Desk killed");
  EXPECT_LE(killed, 1u);
  EXPECT_EQ(names.count("Desk killed"), killed);
  EXPECT_EQ(entries.size(), records.size() + 2 * kRounds + killed);
  EXPECT_EQ(cards, static_cast<int>(records.size() + 2 * kRounds + killed));

  // A new desk starts there and shows the directory as synced.
  Terminal again(e2e::InFolder(s.dir));
  ASSERT_TRUE(e2e::WaitForMainScreen(again)) << again.Screen();
  again.Keys({"Escape"});
  ASSERT_TRUE(again.WaitExit(10));
}

// The descriptors of a running process, but for those of /proc itself.
std::set<std::string> DescriptorsOf(pid_t pid) {
  std::set<std::string> fds;
  std::error_code ec;
  for (const fs::directory_entry& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    fds.insert(entry.path().filename().string());
  }
  return fds;
}

// The first child of `pid`, waited for up to 10 s.
pid_t ChildOf(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    pid_t child = 0;
    if (children >> child && child > 0) return child;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

// The D shell and the viewer get standard input, output and error, and
// nothing else of the desk's: no lock, no log, no terminal of its own.
TEST(LiveSyncE2E, ProgramsTheDeskStartsSeeOnlyDescriptorsZeroToTwo) {
  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("Ann Lee", "555 0101")}));
  e2e::WriteFile(dir + "/README.DOC", "Help\r\n");
  const std::string child = dir + "/child.sh";
  e2e::WriteFile(child, "#!/bin/sh\nexec sleep 30\n");
  fs::permissions(child, fs::perms::owner_all);
  Options o = e2e::InFolder(dir);
  o.env = {{"SHELL", child}, {"RINGDECK_VIEWER", child}};
  Terminal t(o);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  // A save first: the lock it hands on is what a child once inherited.
  t.Type("N");
  t.Type("saved");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("│saved")) << t.Screen();
  t.Settle();

  const std::set<std::string> standard = {"0", "1", "2"};
  t.Type("D");
  pid_t shell = ChildOf(t.Pid());
  ASSERT_GT(shell, 0);
  EXPECT_EQ(DescriptorsOf(shell), standard) << "the D shell";
  kill(shell, SIGKILL);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();

  // Help asked for at the delete question, while the desk holds the lock.
  t.Keys({"DC"});
  ASSERT_TRUE(t.WaitFor("Are You Sure You Want To Delete")) << t.Screen();
  t.Keys({"F1"});
  pid_t viewer = ChildOf(t.Pid());
  ASSERT_GT(viewer, 0) << t.Screen();
  EXPECT_EQ(DescriptorsOf(viewer), standard) << "the viewer";
  kill(viewer, SIGKILL);
  ASSERT_TRUE(t.WaitFor("Are You Sure You Want To Delete")) << t.Screen();
  t.Keys({"n"});
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
}

}  // namespace
