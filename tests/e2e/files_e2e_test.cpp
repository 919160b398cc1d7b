// The directory and settings files as the real program writes them: a
// save after a sort, a save that fails for lack of room, and the setup
// screen's Save; a directory the user may not read, one that is a named
// pipe, and the one desk a folder may have.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_harness.h"

using e2e::Options;
using e2e::Terminal;

namespace {

// Entries "Name 1001" on, in the order the sort leaves them.
std::vector<std::string> NumberedRecords(int n) {
  std::vector<std::string> records;
  for (int i = 1; i <= n; ++i)
    records.push_back(e2e::Record("Name " + std::to_string(1000 + i), "555-0100"));
  return records;
}

std::string Sorted(int n) {
  return e2e::DirectoryFile(NumberedRecords(n));
}

// The same entries backwards, so that S has to write them.
std::string Unsorted(int n) {
  std::vector<std::string> records = NumberedRecords(n);
  std::reverse(records.begin(), records.end());
  return e2e::DirectoryFile(records);
}

// A process id that no process has now.
std::string DeadProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return std::to_string(pid);
}

TEST(FilesE2E, SortWritesTheDirectoryUnderItsExistingName) {
  std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/phonelis", Unsorted(3));
  // What saves killed midway left: the desk clears it as it starts.
  e2e::WriteFile(dir + "/.phonelis.tmp-" + DeadProcess() + "-0", Unsorted(2));
  e2e::WriteFile(dir + "/.CONFDAT.DAT.tmp-" + DeadProcess() + "-4", " 14 ");
  Terminal t(e2e::InFolder(dir));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Type("S");
  ASSERT_TRUE(t.WaitFor("Name 1001[^\\n]*\\n[^\\n]*Name 1002", 10)) << t.Screen();
  t.Settle();
  EXPECT_EQ(e2e::ReadFile(dir + "/phonelis"), Sorted(3));
  // Only the one file: no second spelling, no temporary file left over.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename(), "phonelis");
    ++files;
  }
  EXPECT_EQ(files, 1);
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
}

TEST(FilesE2E, SaveWithoutRoomShowsTheDiskErrorAndKeepsTheOldFile) {
  std::string dir = e2e::MakeTempDir();
  const std::string old = Unsorted(120);  // about 11 KB
  e2e::WriteFile(dir + "/PHONELIS", old);
  Options o;
  o.dir = dir;
  // Files may grow to 4 KB only, even for root: a longer write raises
  // SIGXFSZ, which must not end the program.
  o.command = {"sh", "-c", "ulimit -f 8; exec \"$0\" /N", e2e::ProgramPath()};
  Terminal t(o);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Type("S");
  // The notice, with the file and the reason under it.
  ASSERT_TRUE(t.WaitFor("There Has Been A Disk Error!   .*\n.* PHONELIS: File too large", 10))
      << t.Screen();
  EXPECT_EQ(e2e::ReadFile(dir + "/PHONELIS"), old);
  // The notice passes and the desk goes on.
  ASSERT_TRUE(t.WaitFor("Esc - Exit", 10)) << t.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  EXPECT_EQ(t.Screen().find("Disk Error"), std::string::npos) << t.Screen();
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";

  // The sorted table exists only on the screen: Esc saves again, and asks
  // when that fails too. Esc there goes back to the desk, Q leaves.
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("The Changes To The Directory Could Not Be Saved!", 10)) << t.Screen();
  EXPECT_NE(t.Screen().find("PHONELIS: File too large"), std::string::npos) << t.Screen();
  t.Keys({"Escape"});
  t.Settle();
  EXPECT_EQ(t.Screen().find("Could Not Be Saved"), std::string::npos) << t.Screen();
  EXPECT_FALSE(t.ExitCode().has_value());
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Or 'Q' To Quit Anyway.", 10)) << t.Screen();
  t.Keys({"q"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(e2e::ReadFile(dir + "/PHONELIS"), old);
}

// The program as an ordinary user, so that file modes count: nobody, in a
// folder of its own, when the tests run as root.
Options AsOrdinaryUser(const std::string& dir) {
  Options o;
  o.dir = dir;
  if (geteuid() == 0) {
    chown(dir.c_str(), 65534, 65534);
    o.command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  o.command.push_back(e2e::ProgramPath());
  o.command.push_back("/N");
  return o;
}

TEST(FilesE2E, ADirectoryTheUserMayNotReadIsNeverSavedOver) {
  if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "root ignores file modes, and there is no setpriv to run rdk14 as nobody";
  }
  std::string dir = e2e::MakeTempDir();
  const std::string theirs = Unsorted(3);
  e2e::WriteFile(dir + "/PHONELIS", theirs);
  chmod((dir + "/PHONELIS").c_str(), 0);
  Terminal t(AsOrdinaryUser(dir));
  ASSERT_TRUE(t.WaitFor("There Has Been A Disk Error!   .*\n.* PHONELIS: Permission denied", 15))
      << t.Screen();
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  // Notes for the first (empty) entry, then Enter saves.
  t.Type("N");
  t.Settle();
  t.Type("note");
  t.Keys({"Enter"});
  ASSERT_TRUE(
      t.WaitFor("There Has Been A Disk Error!   .*\n.* PHONELIS: kept, it was unreadable", 10))
      << t.Screen();
  EXPECT_EQ(e2e::ReadFile(dir + "/PHONELIS"), theirs);
  // The note would be lost: the way out asks first.
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Could Not Be Saved!", 10)) << t.Screen();
  t.Keys({"q"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(e2e::ReadFile(dir + "/PHONELIS"), theirs);
}

TEST(FilesE2E, ADirectoryThatIsANamedPipeIsADiskErrorNotAHang) {
  std::string dir = e2e::MakeTempDir();
  ASSERT_EQ(mkfifo((dir + "/PHONELIS").c_str(), 0644), 0);
  Terminal t(e2e::InFolder(dir));
  ASSERT_TRUE(t.WaitFor("There Has Been A Disk Error!", 15)) << t.Screen();
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10)) << t.Screen();
  struct stat st {};
  ASSERT_EQ(lstat((dir + "/PHONELIS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(FilesE2E, ASecondDeskInTheSameFolderIsTurnedAway) {
  const std::string refusal =
      "rdk14: the directory in this folder is in use by another rdk14 \\(process \\d+\\)";
  std::string dir = e2e::MakeTempDir();
  Options first = e2e::InFolder(dir);
  first.env = {{"SHELL", "/bin/sh"}, {"PS1", "rdk-shell$ "}, {"RDK14", e2e::ProgramPath()}};
  Terminal t(first);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();

  // From another terminal: one line, exit code 1, the terminal's modes as
  // they were.
  Options other;
  other.dir = dir;
  other.command = {"sh", "-c",
                   "s=$(stty -g); \"$0\" /N; echo \"exit $?\"; "
                   "[ \"$s\" = \"$(stty -g)\" ] && echo modes kept; sleep 60",
                   e2e::ProgramPath()};
  Terminal second(other);
  ASSERT_TRUE(second.WaitFor("exit \\d")) << second.Screen();
  second.Settle();
  EXPECT_TRUE(std::regex_match(second.Row(1), std::regex(refusal))) << second.Row(1);
  EXPECT_EQ(second.Row(2), "exit 1");
  EXPECT_EQ(second.Row(3), "modes kept");

  // From the D shell of the first desk.
  t.Keys({"d"});
  ASSERT_TRUE(t.WaitFor("rdk-shell\\$")) << t.Screen();
  t.Type("\"$RDK14\" /N; echo \"status $?\"");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("status \\d")) << t.Screen();
  EXPECT_TRUE(std::regex_search(t.Screen(), std::regex(refusal + "\nstatus 1\n"))) << t.Screen();
  t.Type("exit");
  t.Keys({"Enter"});
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(t.ExitCode(), 0);
}

// One directory reached from two folders, by a relative link and by an
// absolute one: an import from the other folder meets the desk's lock
// while the desk changes an entry, and the desk shows what it imported.
TEST(FilesE2E, AnImportThroughAnotherLinkMeetsTheDesksLock) {
  const std::string root = e2e::MakeTempDir();
  for (const char* folder : {"/A", "/B", "/store"})
    std::filesystem::create_directory(root + folder);
  e2e::WriteFile(root + "/store/PHONELIS", Unsorted(3));
  std::filesystem::create_symlink("../store/PHONELIS", root + "/A/PHONELIS");
  std::filesystem::create_symlink(root + "/store/PHONELIS", root + "/B/PHONELIS");
  e2e::WriteFile(root + "/B/new.csv", "Name,Phone\nNew Person,555-0199\n");
  Terminal t(e2e::InFolder(root + "/A"));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();

  // The desk's delete question is open: the import waits, then gives up.
  t.Keys({"DC"});
  ASSERT_TRUE(t.WaitFor("Are You Sure You Want To Delete")) << t.Screen();
  int status = -1;
  const std::string contacts = std::string(BUILD_DIR) + "/rdk14-contacts";
  e2e::Run({"sh", "-c", "cd \"$1\" && \"$0\" import new.csv 2>err.txt", contacts, root + "/B"},
           &status);
  EXPECT_EQ(status, 75);
  EXPECT_NE(e2e::ReadFile(root + "/B/err.txt").find("is in use by a running desk, rdk14 (process "),
            std::string::npos)
      << e2e::ReadFile(root + "/B/err.txt");
  EXPECT_EQ(e2e::ReadFile(root + "/store/PHONELIS"), Unsorted(3));

  // Back at the main screen, the import goes through and the desk shows it.
  t.Keys({"n"});
  t.Settle();
  e2e::Run({"sh", "-c", "cd \"$1\" && \"$0\" import new.csv 2>/dev/null", contacts, root + "/B"},
           &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(t.WaitFor("New Person +│555-0199", 3)) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_NE(e2e::ReadFile(root + "/store/PHONELIS").find("New Person"), std::string::npos);
}

// A folder its user may write but not read (mode 0333): the directory is
// locked through the file, and a save that worked is no disk error though
// the folder cannot be opened to sync it.
TEST(FilesE2E, AFolderTheUserMayNotReadSavesWithoutADiskError) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run rdk14 as nobody, for whom modes count";
  }
  std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", Unsorted(3));
  chown((dir + "/PHONELIS").c_str(), 65534, 65534);
  Options o = AsOrdinaryUser(dir);
  chmod(dir.c_str(), 0333);
  Terminal t(o);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Type("S");
  ASSERT_TRUE(t.WaitFor("Name 1001[^\\n]*\\n[^\\n]*Name 1002", 10)) << t.Screen();
  t.Settle();
  EXPECT_EQ(t.Screen().find("Disk Error"), std::string::npos) << t.Screen();
  EXPECT_EQ(e2e::ReadFile(dir + "/PHONELIS"), Sorted(3));

  // A second desk there, as the same user, is turned away by the file's lock.
  Options again = AsOrdinaryUser(dir);
  again.command = {"sh", "-c", "\"$@\"; echo \"exit $?\"; sleep 60", "sh"};
  for (const std::string& word : AsOrdinaryUser(dir).command) again.command.push_back(word);
  chmod(dir.c_str(), 0333);
  Terminal second(again);
  ASSERT_TRUE(second.WaitFor("exit \\d")) << second.Screen();
  EXPECT_TRUE(std::regex_search(second.Screen(),
                                std::regex("in use by another rdk14 \\(process \\d+\\)\nexit 1")))
      << second.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
  chmod(dir.c_str(), 0755);
}

// `rdk14 FOLDER`: the desk of that folder, whatever the folder's name holds
// ("/numbers" would read as the switch /N).
TEST(FilesE2E, AFolderOnTheCommandLineIsTheDesksFolder) {
  const std::string here = e2e::MakeTempDir();
  const std::string numbers = e2e::MakeTempDir() + "/numbers";
  std::filesystem::create_directory(numbers);
  const std::string hereFile = e2e::DirectoryFile({e2e::Record("Here Only", "555-0001")});
  e2e::WriteFile(here + "/PHONELIS", hereFile);
  const std::string ann = e2e::Record("Ann Numbers", "555-0002");
  const std::string zed = e2e::Record("Zed Numbers", "555-0003");
  e2e::WriteFile(numbers + "/PHONELIS", e2e::DirectoryFile({zed, ann}));
  Options o = e2e::InFolder(here, {numbers});
  o.env["RINGDECK_COM2"] = here + "/no-such-port";
  Terminal t(o);
  // The modem is on: the folder's name was not read for switches.
  ASSERT_TRUE(t.WaitFor("The Modem Is Not Responding", 20)) << t.Screen();
  ASSERT_TRUE(t.WaitFor("SETUP MENU", 10)) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("Zed Numbers", 5)) << t.Screen();
  EXPECT_EQ(t.Screen().find("Here Only"), std::string::npos) << t.Screen();
  // A sort writes the folder's PHONELIS, and only that.
  t.Type("S");
  ASSERT_TRUE(t.WaitFor("Ann Numbers[^\\n]*\\n[^\\n]*Zed Numbers", 10)) << t.Screen();
  t.Settle();
  EXPECT_EQ(e2e::ReadFile(numbers + "/PHONELIS"), e2e::DirectoryFile({ann, zed}));
  EXPECT_EQ(e2e::ReadFile(here + "/PHONELIS"), hereFile);
  // The folder is the one a second desk finds in use.
  int status = -1;
  e2e::Run({e2e::ProgramPath(), numbers, "/N"}, &status);
  EXPECT_EQ(status, 1);
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
}

TEST(FilesE2E, SetupSaveWritesConfdat) {
  Terminal t(e2e::WithArgs({"/N", "/2400"}));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Type("X");
  ASSERT_TRUE(t.WaitFor("SETUP MENU", 10)) << t.Screen();
  t.Keys({"F2"});  // linesFg 14 -> 15
  t.Settle();
  t.Type("S");
  const std::filesystem::path file = t.Dir() + "/CONFDAT.DAT";
  for (int i = 0; i < 50 && !std::filesystem::exists(file); ++i) t.Settle(200);
  std::string s14(14, ' ');
  auto zone = [](const std::string& v) { return v + std::string(14 - v.size(), ' '); };
  const std::string expected = zone(" 15 ") + zone(" 0 ") + zone(" 15 ") + zone(" 1 ") +
                               zone(" 15 ") + zone(" 0 ") + zone(" 11 ") + zone(" 0 ") +
                               zone(" 2 ") + zone(" 1 ") + zone(" 1 ") + zone(" 10 ") + "none\r" +
                               s14 + "none\r" + s14 + zone(" 10 ") + zone(" 3 ") + " 2400 \r\n";
  EXPECT_EQ(t.File("CONFDAT.DAT"), expected);
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
}

}  // namespace
