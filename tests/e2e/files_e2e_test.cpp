// The directory and settings files as the real program writes them: a
// save after a sort, a save that fails for lack of room, and the setup
// screen's Save.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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

TEST(FilesE2E, SortWritesTheDirectoryUnderItsExistingName) {
  std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/phonelis", Unsorted(3));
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
  // Files may grow to 4 KB only; with SIGXFSZ ignored a longer write fails
  // with EFBIG as on a full disk, even for root.
  o.command = {"sh", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" /N", e2e::ProgramPath()};
  Terminal t(o);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Type("S");
  ASSERT_TRUE(t.WaitFor("There Has Been A Disk Error!", 10)) << t.Screen();
  EXPECT_EQ(e2e::ReadFile(dir + "/PHONELIS"), old);
  // The notice passes and the desk goes on.
  ASSERT_TRUE(t.WaitFor("Esc - Exit", 10)) << t.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  EXPECT_EQ(t.Screen().find("Disk Error"), std::string::npos) << t.Screen();
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(e2e::ReadFile(dir + "/PHONELIS"), old);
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
