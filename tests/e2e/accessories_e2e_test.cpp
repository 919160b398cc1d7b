// The calculator and the viewer hand-off in a real terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "e2e/e2e_harness.h"

using e2e::Options;
using e2e::Terminal;

namespace {

// A stand-in viewer that writes its arguments, one a line, to args.txt.
std::string InstallRecordingViewer(const std::string& dir) {
  std::string path = dir + "/viewer.sh";
  e2e::WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + dir +
                           "/args.txt\"\n");
  chmod(path.c_str(), 0755);
  return path;
}

Options WithViewer(const std::string& dir, const std::string& viewer) {
  Options o = e2e::InFolder(dir);
  o.env["RINGDECK_VIEWER"] = viewer;
  return o;
}

// A copy of rdk14 outside its build folder, so it has no help of its own.
std::string CopyOfProgram(const std::string& dir) {
  std::string path = dir + "/rdk14";
  e2e::WriteFile(path, e2e::ReadFile(e2e::ProgramPath()));
  chmod(path.c_str(), 0755);
  return path;
}

// Waits for the recording viewer to have written its arguments.
std::string RecordedArguments(Terminal& t) {
  for (int i = 0; i < 50 && t.File("args.txt").empty(); ++i) t.Settle(100);
  return t.File("args.txt");
}

TEST(CalculatorE2E, OpensComputesAndLeavesTheMainScreenAsItWas) {
  Terminal t(e2e::WithArgs({"/N"}));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  std::string mainScreen = e2e::AboveClock(t);
  t.Type("c");
  ASSERT_TRUE(t.WaitFor("N\\(RND#\\)", 5)) << t.Screen();
  EXPECT_NE(t.Row(11).find("P(π)"), std::string::npos) << t.Screen();
  EXPECT_NE(t.Row(11).find("R(√)"), std::string::npos) << t.Screen();
  t.Type("1/4=");
  ASSERT_TRUE(t.WaitFor("\\.25║", 5)) << t.Screen();
  t.Type("17!");
  ASSERT_TRUE(t.WaitFor("355687428096000║", 5)) << t.Screen();
  t.Type("18!");
  ASSERT_TRUE(t.WaitFor("SORRY, INVALID ANSWER!║", 5)) << t.Screen();
  t.Settle();
  EXPECT_EQ(e2e::ColumnOf(t.Row(14), "│ 7 │"), 44);
  t.Keys({"Left", "Left"});
  t.Settle();
  EXPECT_EQ(e2e::ColumnOf(t.Row(14), "│ 7 │"), 42) << t.Screen();
  t.Keys({"Escape"});
  t.Settle();
  EXPECT_EQ(e2e::AboveClock(t), mainScreen);
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

TEST(ViewerE2E, HelpOnTheSetupScreenSearchesItsTopicThenComesBack) {
  std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/README.DOC", e2e::ReadFile(std::string(SOURCE_DIR) + "/README.DOC"));
  Terminal t(WithViewer(dir, InstallRecordingViewer(dir)));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("SETUP MENU", 5)) << t.Screen();
  t.Settle();
  std::string setup = e2e::AboveClock(t);
  t.Keys({"F1"});
  EXPECT_EQ(RecordedArguments(t), "+/│Configuring\n./README.DOC\n");
  ASSERT_TRUE(t.WaitFor("SETUP MENU", 5)) << t.Screen();
  t.Settle();
  EXPECT_EQ(e2e::AboveClock(t), setup);
  // Still the setup screen's keys: Escape goes back to the main screen.
  t.Keys({"Escape"});
  t.Settle();
  EXPECT_EQ(t.Screen().find("SETUP MENU"), std::string::npos) << t.Screen();
}

TEST(ViewerE2E, MissingViewerOrDocumentShowsItsNoticeThenTheCommandLoop) {
  struct {
    bool viewer;
    const char* notice;
  } const cases[] = {
      {false, "  The File VIEW.COM Is Missing.  "},
      {true, " The File  README.DOC  Is Missing"},
  };
  for (const auto& c : cases) {
    std::string dir = e2e::MakeTempDir();
    std::string viewer = c.viewer ? InstallRecordingViewer(dir) : dir + "/no-such-viewer";
    Options o = WithViewer(dir, viewer);
    o.command = {CopyOfProgram(dir), "/N"};
    Terminal t(o);
    ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
    std::string mainScreen = e2e::AboveClock(t);
    t.Type("x");
    ASSERT_TRUE(t.WaitFor("SETUP MENU", 5)) << t.Screen();
    t.Keys({"F1"});
    ASSERT_TRUE(t.WaitFor(c.notice, 5)) << t.Screen();
    EXPECT_EQ(t.Screen().find("SETUP MENU"), std::string::npos) << t.Screen();
    // After its three seconds the notice goes and the main screen takes keys.
    for (int i = 0; i < 60 && t.Screen().find(c.notice) != std::string::npos; ++i) t.Settle(100);
    t.Settle();
    EXPECT_EQ(e2e::AboveClock(t), mainScreen) << c.notice;
    EXPECT_TRUE(t.File("args.txt").empty());
    t.Keys({"Escape"});
    EXPECT_TRUE(t.WaitExit(10)) << t.Screen();
  }
}

// Help from another folder, for a desk installed into a prefix of its own
// and for one never installed; the viewer setting carries an option.
TEST(ViewerE2E, HelpIsFoundBesideTheProgramWithTheViewersOptions) {
  const std::string prefix = e2e::MakeTempDir() + "/desk";
  int status = -1;
  std::string out = e2e::Run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, &status);
  ASSERT_EQ(status, 0) << out;
  struct {
    std::string program, document;
  } const cases[] = {
      {prefix + "/bin/rdk14", prefix + "/share/ringdeck/README.DOC"},
      {e2e::ProgramPath(), std::string(BUILD_DIR) + "/README.DOC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    std::string dir = e2e::MakeTempDir();
    Options o = WithViewer(dir, InstallRecordingViewer(dir) + " -R");
    o.command = {c.program, "/N"};
    Terminal t(o);
    ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
    t.Type("t");
    ASSERT_TRUE(t.WaitFor("TIME ZONE", 5)) << t.Screen();
    t.Keys({"F1"});
    // The topic keeps its blanks inside one argument.
    EXPECT_EQ(RecordedArguments(t), "-R\n+/T - Time\n" + c.document + "\n");
    ASSERT_TRUE(t.WaitFor("TIME ZONE", 5)) << t.Screen();
  }
}

TEST(ViewerE2E, ViewLogWithoutALogSaysSoEvenWithoutAViewer) {
  std::string dir = e2e::MakeTempDir();
  Terminal t(WithViewer(dir, dir + "/no-such-viewer"));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Type("v");
  EXPECT_TRUE(t.WaitFor(" The File DIALLOG.LOG Is Missing.", 5)) << t.Screen();
}

TEST(ViewerE2E, ViewLogHandsTheLogToTheViewer) {
  std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/diallog.log", "a call\r\n");
  Terminal t(WithViewer(dir, InstallRecordingViewer(dir)));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  std::string mainScreen = e2e::AboveClock(t);
  t.Type("v");
  EXPECT_EQ(RecordedArguments(t), "./diallog.log\n");
  t.Settle();
  EXPECT_EQ(e2e::AboveClock(t), mainScreen);
}

// The call log keeps CP437 bytes; less, the default viewer, shows it in the
// terminal's charset: UTF-8 under a UTF-8 locale, look-alikes under LANG=C,
// where the help's topic lines read "|Moving ..." and the search still
// finds them.
TEST(ViewerE2E, LessShowsTheLogAndTheHelpInTheTerminalsCharset) {
  struct {
    const char* lang;
    const char* shown;
    const char* topicLine;
  } const cases[] = {
      {"C.UTF-8", "Café  Müller", "│Moving around the directory"},
      // Not generated here: the desk and the viewer both fall back to C.UTF-8.
      {"de_DE.UTF-8", "Café  Müller", "│Moving around the directory"},
      {"C", "Cafe  Muller", "\\|Moving around the directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    Options o = e2e::InFolder(e2e::MakeTempDir());
    o.env["LANG"] = c.lang;
    e2e::WriteFile(o.dir + "/DIALLOG.LOG", "Caf\x82  M\x81ller\r\n");
    e2e::WriteFile(o.dir + "/README.DOC", e2e::ReadFile(std::string(SOURCE_DIR) + "/README.DOC"));
    Terminal t(o);
    ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
    t.Type("v");
    EXPECT_TRUE(t.WaitFor(c.shown, 5)) << t.Screen();
    t.Type("q");
    ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
    t.Keys({"F1"});
    EXPECT_TRUE(t.WaitFor(std::string("^") + c.topicLine, 5)) << t.Screen();
    t.Type("q");
    ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
    t.Keys({"Escape"});
    EXPECT_TRUE(t.WaitExit(10));
  }
}

}  // namespace
