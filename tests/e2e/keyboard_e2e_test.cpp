// The keyboard as terminals send it: the numeric keypad in both keypad
// modes, an arrow key split by a pause or a slow link, Esc and a key
// arriving together, and replies that must type nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_harness.h"

namespace {

using e2e::Options;
using e2e::Terminal;

// rdk14 /N with the terminal's keypad in application mode (ESC =), as a
// terminal may be left; tmux then sends ESC O q for the keypad's 1.
Options InApplicationKeypadMode() {
  Options o;
  o.command = {"/bin/sh", "-c", "printf '\\033='; exec \"$0\" /N", e2e::ProgramPath()};
  return o;
}

TEST(KeyboardE2E, TheKeypadSumsInTheCalculatorInBothKeypadModes) {
  for (bool application : {false, true}) {
    Terminal t(application ? InApplicationKeypadMode() : e2e::WithArgs({"/N"}));
    ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
    t.Type("c");
    ASSERT_TRUE(t.WaitFor("N\\(RND#\\)", 5)) << t.Screen();
    t.Keys({"KP1", "KP2", "KP+", "KP3", "KPEnter"});
    EXPECT_TRUE(t.WaitFor(" 15║", 5)) << (application ? "application" : "numeric") << "\n"
                                      << t.Screen();
    t.Keys({"KP6", "KP*", "KP7", "KP-", "KP4", "KP/", "KP2", "KP.", "KP5", "KPEnter"});
    EXPECT_TRUE(t.WaitFor(" 15\\.2║", 5)) << t.Screen();  // ((6 x 7) - 4) / 2.5
    t.Keys({"Escape"});
    t.Settle();
    t.Keys({"Escape"});
    EXPECT_TRUE(t.WaitExit(10)) << t.Screen();
  }
}

TEST(KeyboardE2E, AnArrowSplitByAPauseIsOneKeyNotEsc) {
  // A pause well inside the default Esc delay, longer than the one the
  // desk once had.
  Options o = e2e::WithArgs({"/N"});
  o.dir = e2e::MakeTempDir();
  e2e::WriteFile(o.dir + "/PHONELIS",
                 e2e::DirectoryFile({e2e::Record("Ann", "1"), e2e::Record("Bob", "2")}));
  Terminal t(o);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Bytes("\x1b", 60, "[B");
  t.Settle();
  EXPECT_FALSE(t.ExitCode().has_value()) << t.Screen();
  EXPECT_NE(t.Row(2).find("# 2 "), std::string::npos) << t.Screen();  // Bob is current
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

// A folder whose PHONELIS has `count` entries, "Person 1" on.
std::string FolderWithEntries(int count) {
  const std::string dir = e2e::MakeTempDir();
  std::vector<std::string> records;
  for (int i = 1; i <= count; ++i)
    records.push_back(
        e2e::Record("Person " + std::to_string(i), "555-01" + std::to_string(10 + i)));
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile(records));
  return dir;
}

TEST(KeyboardE2E, EscAndAKeyArrivingTogetherAreBothKeys) {
  Options o = e2e::InFolder(FolderWithEntries(3));
  Terminal t(o);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  // Esc closes Find, Down moves on: a fast typist, or a link that bunched them.
  t.Type("f");
  ASSERT_TRUE(t.WaitFor("Type The Letters To Search For", 5)) << t.Screen();
  t.Bytes("\x1b\x1bOB");
  t.Settle();
  EXPECT_EQ(t.Screen().find("Type The Letters"), std::string::npos) << t.Screen();
  EXPECT_NE(t.Row(2).find("# 2 "), std::string::npos) << t.Screen();
  // Esc and a letter the desk has no Alt key for: the Esc ends the desk.
  t.Bytes("\x1bq");
  EXPECT_TRUE(t.WaitExit(10)) << t.Screen();
  EXPECT_EQ(t.ExitCode(), 0);
}

TEST(KeyboardE2E, AKeysTailLateAfterItsEscIsNotTyped) {
  // Left, split by a pause longer than the Esc delay: the Esc is a key,
  // the "[D" after it must not land in the next field.
  Terminal t(e2e::InFolder(FolderWithEntries(1)));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"IC"});
  t.Settle();
  t.Type("Zoe");
  t.Keys({"Enter"});
  t.Type("555");
  t.Bytes("\x1b", 250, "[D");
  t.Settle();
  EXPECT_EQ(t.Screen().find("[D"), std::string::npos) << t.Screen();
  EXPECT_EQ(t.Screen().find("555D"), std::string::npos) << t.Screen();
  EXPECT_FALSE(t.ExitCode().has_value());
}

TEST(KeyboardE2E, OverSshCursorKeysSplitByTheLinkStayKeys) {
  // Each Esc reaches the desk in a packet of its own, 150 ms before the
  // rest of its key: over ssh the Esc waits long enough.
  Options o = e2e::InFolder(FolderWithEntries(25));
  o.command = {std::string(SOURCE_DIR) + "/tests/e2e/split_relay.py", "150", e2e::ProgramPath(),
               "/N"};
  o.env = {{"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}, {"ESCDELAY", ""}};
  Terminal t(o);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys(std::vector<std::string>(20, "Down"));
  EXPECT_TRUE(t.WaitFor("# 21 ", 15)) << t.Screen();
  t.Settle();
  EXPECT_FALSE(t.ExitCode().has_value()) << t.Screen();
  EXPECT_NE(t.Row(2).find("# 21 "), std::string::npos) << t.Screen();
}

TEST(KeyboardE2E, EscDuringTheTitleSkipsOnlyTheTitle) {
  Terminal t(e2e::WithArgs({"/N"}));
  ASSERT_TRUE(t.WaitFor("Load Toggles|Version 1.4", 10)) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  EXPECT_FALSE(t.ExitCode().has_value());
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

TEST(KeyboardE2E, RepliesTypeNothingOnTheMainScreen) {
  Terminal t(e2e::WithArgs({"/N"}));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  const std::string before = e2e::AboveClock(t);
  // A device-attributes reply (its tail would open the calculator), a
  // colour reply, a version report and a mouse click's report.
  for (const char* bytes : {"\x1b[?64;1;2;6;9;15;18;21;22c", "\x1b]11;rgb:0000/0000/0000\x1b\\",
                            "\x1bP>|xterm(390)\x1b\\", "\x1b[M *%"}) {
    t.Bytes(bytes);
    t.Settle();
    ASSERT_FALSE(t.ExitCode().has_value()) << bytes + 1;
    EXPECT_EQ(e2e::AboveClock(t), before) << bytes + 1;
  }
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

TEST(KeyboardE2E, MullerTypedIsStoredInCp437AndFound) {
  Options o = e2e::WithArgs({"/N"});
  o.dir = e2e::MakeTempDir();
  e2e::WriteFile(o.dir + "/PHONELIS",
                 e2e::DirectoryFile({e2e::Record("Ann", "1"), e2e::Record("Zed", "2")}));
  Terminal t(o);  // LANG=C.UTF-8: the terminal sends ü as C3 BC
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"Down", "IC"});
  t.Type("Müller");
  t.Keys({"Enter", "Enter"});
  t.Type("Café");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("║Müller +│ +│Café", 5)) << t.Screen();
  const std::string phonelis = t.File("PHONELIS");
  EXPECT_EQ(phonelis.substr(0, 3), "3\r\n");
  EXPECT_NE(phonelis.find(e2e::Record("M\x81ller", "", "Caf\x82")), std::string::npos) << phonelis;
  // Find, from the first entry, in capitals.
  t.Keys({"Home"});
  t.Type("f");
  ASSERT_TRUE(t.WaitFor("Type The Letters To Search For", 5)) << t.Screen();
  t.Type("MÜLLER");
  t.Keys({"Enter"});
  EXPECT_TRUE(t.WaitFor("# 2 ", 5)) << t.Screen();
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

TEST(KeyboardE2E, LettersCp437LacksAreTypedAsTheirPlainForms) {
  Terminal t(e2e::InFolder(FolderWithEntries(1)));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"IC"});
  t.Settle();
  t.Type("Işık Şen");
  t.Keys({"Enter", "Enter", "Enter"});
  ASSERT_TRUE(t.WaitFor("║Isik Sen +│", 5)) << t.Screen();
  EXPECT_NE(t.File("PHONELIS").find(e2e::Record("Isik Sen", "")), std::string::npos)
      << t.File("PHONELIS");
}

}  // namespace
