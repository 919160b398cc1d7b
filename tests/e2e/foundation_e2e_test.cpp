// The program in a real terminal: start-up, the main screen, moving, the
// way out, the usage text and a terminal that is too small.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_harness.h"

using e2e::Options;
using e2e::Terminal;

namespace {
const std::string kBlankEntryFile = "1\r\n" + std::string(89, ' ') + "\r\n";

void ExpectLinesFitEightyColumns(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}
}  // namespace

TEST(FoundationE2E, TitleThenMainScreenWithOneBlankEntry) {
  Terminal t(e2e::WithArgs({"/N"}));
  EXPECT_TRUE(t.WaitFor("Load Toggles|Version 1\\.4", 10)) << t.Screen();
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  EXPECT_EQ(t.Row(1),
            "╔ F1 - Help ═══ Ringdeck V1.4 ══════════╤══════════════════════════ Esc - Exit ╗");
  EXPECT_EQ(t.Row(2),
            "║# 1      Name        │  Phone Number   │                  Notes               ║");
  EXPECT_TRUE(t.WaitFor("Current Time:  [0-9]{2}:[0-9]{2}:[0-9]{2}", 5)) << t.Screen();
  EXPECT_EQ(t.File("PHONELIS"), kBlankEntryFile);
  t.Keys({"Down", "Up"});
  t.Settle();
  EXPECT_NE(t.Row(2).find("║# 1      Name"), std::string::npos) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(t.ExitCode(), 0);
}

TEST(FoundationE2E, ArrowsMoveTheHighlightAndWrap) {
  std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/phonelis",
                 e2e::DirectoryFile({e2e::Record("Ann", "555-0101"), e2e::Record("Bob", "555-0102"),
                                     e2e::Record("Cy", "555-0103")}));
  Terminal t(e2e::InFolder(dir));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  EXPECT_NE(t.Row(4).find("Ann"), std::string::npos);
  t.Keys({"Down"});
  ASSERT_TRUE(t.WaitFor("# 2 ", 5)) << t.Screen();
  t.Keys({"Up", "Up"});
  ASSERT_TRUE(t.WaitFor("# 3 ", 5)) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(t.ExitCode(), 0);
  // The lower-case name was found and kept; no second file was made.
  EXPECT_FALSE(std::ifstream(dir + "/PHONELIS").good());
}

TEST(FoundationE2E, TerminalIsRestoredOnEveryWayOut) {
  struct Way {
    const char* name;
    int signal;  // 0: the Esc key
  };
  const Way ways[] = {
      {"Esc", 0},           {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},
      {"SIGQUIT", SIGQUIT}, {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},
      {"SIGXCPU", SIGXCPU}, {"SIGPROF", SIGPROF}, {"SIGVTALRM", SIGVTALRM},
  };
  // All at once, so that the ways out take the time of one. The shell stays
  // after the program, so the terminal can be read as the program left it
  // (tmux clears a pane whose program has ended).
  std::vector<std::unique_ptr<Terminal>> terminals;
  for (std::size_t i = 0; i < std::size(ways); ++i) {
    Options o;
    o.command = {"sh", "-c",
                 "\"$0\" /N; echo \"exit $?\" > status; stty -a > stty; echo restored; sleep 60",
                 e2e::ProgramPath()};
    terminals.push_back(std::make_unique<Terminal>(o));
  }
  for (std::size_t i = 0; i < std::size(ways); ++i) {
    Terminal& t = *terminals[i];
    ASSERT_TRUE(e2e::WaitForMainScreen(t, 30)) << ways[i].name << "\n" << t.Screen();
    if (ways[i].signal == 0) {
      t.Keys({"Escape"});
      continue;
    }
    // The program runs as the child of the shell inside the pane.
    std::string pid = e2e::Run({"pgrep", "-P", std::to_string(t.Pid()), "rdk14"});
    ASSERT_FALSE(pid.empty()) << ways[i].name;
    kill(std::stoi(pid), ways[i].signal);
  }
  for (std::size_t i = 0; i < std::size(ways); ++i) {
    Terminal& t = *terminals[i];
    const char* way = ways[i].name;
    ASSERT_TRUE(t.WaitFor("(^|\n)restored\n", 10)) << way << "\n" << t.Screen();
    EXPECT_EQ(t.File("status"), "exit 0\n") << way;
    std::string stty = t.File("stty");
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << way << "\n" << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << way << "\n" << stty;
    EXPECT_NE(stty.find(" icrnl"), std::string::npos) << way << "\n" << stty;
    // The screen cleared, the cursor shown, the colours back to normal.
    EXPECT_EQ(t.Screen().find("Ringdeck V1.4"), std::string::npos) << way << "\n" << t.Screen();
    EXPECT_EQ(t.Cursor().back(), '1') << way << " " << t.Cursor();
    std::string colours = t.Colours();
    std::size_t line = colours.find("restored");
    ASSERT_NE(line, std::string::npos) << way;
    EXPECT_EQ(colours.substr(0, line).find("\x1b[3"), std::string::npos) << way << colours;
    EXPECT_EQ(colours.substr(0, line).find("\x1b[4"), std::string::npos) << way << colours;
  }
}

// --help, --version and a tail without any switch print their lines under
// what the terminal already showed, and nothing else is touched.
TEST(FoundationE2E, HelpVersionAndATyposTextLeaveTheTerminalAsItWas) {
  const std::string usage =
      "Type RDK14 /C for color, RDK14 /M for monochrome, or RDK14 /N for no modem.\n"
      "Type RDK14 /S to disable snow on CGA's, RDK14 /Ix (x is an IRQ# to force.)\n"
      "Set modem speed with /300, /1200, /2400, /9600.  Default is /300 for 300BPS.\n";
  const std::string help =
      usage +
      "Type RDK14 FOLDER to keep PHONELIS, CONFDAT.DAT and DIALLOG.LOG in FOLDER.\n"
      "Type RDK14 --version for the version; man rdk14 tells the rest.\n";
  Options o;
  o.command = {"sh", "-c",
               "echo before; for a in /X --help --version; do \"$0\" $a; echo \"exit $?\"; done; "
               "echo finished; sleep 60",
               e2e::ProgramPath()};
  Terminal t(o);
  ASSERT_TRUE(t.WaitFor("finished")) << t.Screen();
  EXPECT_EQ(t.Screen().substr(0, t.Screen().find("finished")),
            "before\nrdk14: no switch or folder in \"/X\"\n" + usage + "exit 2\n" + help +
                "exit 0\nrdk14 1.4\nexit 0\n");
  EXPECT_FALSE(std::ifstream(t.Dir() + "/PHONELIS").good());

  // The mistake goes to standard error, the answers to standard output.
  struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } const cases[] = {
      {{"/X"}, 2, ""},
      {{"help"}, 2, ""},
      {{"--help"}, 0, help},
      {{"-h", "/N"}, 0, help},
      {{"/N", "--version"}, 0, "rdk14 1.4\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{e2e::ProgramPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    int status = -1;
    EXPECT_EQ(e2e::Run(argv, &status), c.out) << c.args[0];
    EXPECT_EQ(status, c.status) << c.args[0];
  }
}

TEST(FoundationE2E, TooSmallTerminalGetsOneLineAndExitCodeOne) {
  // tmux clears a pane once its program has ended, so the line and the
  // exit code are kept in files.
  Options o;
  o.cols = 79;
  o.command = {"sh", "-c", "\"$0\" /N 2> err; echo \"exit $?\" > status", e2e::ProgramPath()};
  Terminal t(o);
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(e2e::ReadFile(t.Dir() + "/status"), "exit 1\n");
  EXPECT_EQ(e2e::ReadFile(t.Dir() + "/err"),
            "rdk14: the terminal must be at least 80 columns by 25 rows (it is 79x25)\n");
  EXPECT_FALSE(std::ifstream(t.Dir() + "/PHONELIS").good());
}

TEST(FoundationE2E, TerminalTypesThatCannotWorkAreRefusedUntouched) {
  struct Refusal {
    const char* setTerm;  // how the shell sets TERM for the program
    const char* error;
  };
  const Refusal refusals[] = {
      {"TERM=dumb",
       "rdk14: the terminal type \"dumb\" cannot place the cursor or clear the screen"},
      {"env -u TERM",
       "rdk14: TERM is not set, so the terminal's type is unknown; set it to the\n"
       "terminal's type, e.g. TERM=xterm-256color"},
      {"TERM=",
       "rdk14: TERM is not set, so the terminal's type is unknown; set it to the\n"
       "terminal's type, e.g. TERM=xterm-256color"},
      {"TERM=newer-term-9000",
       "rdk14: the terminal type \"newer-term-9000\" (TERM) is not in this system's\n"
       "terminal database. Add it with\n"
       "  apt install ncurses-term\n"
       "or copy it from the machine the terminal runs on:\n"
       "  infocmp -x | ssh HOST tic -x -\n"
       "or try TERM=xterm-256color."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.setTerm);
    // The shell keeps the pane open afterwards, so the screen shows whether
    // anything was written to it.
    Options o;
    o.command = {"sh", "-c",
                 std::string("stty -g > before; ") + r.setTerm +
                     " \"$0\" /N 2> err; echo \"exit $?\" > status; "
                     "stty -g > after; echo finished; sleep 60",
                 e2e::ProgramPath()};
    Terminal t(o);
    ASSERT_TRUE(t.WaitFor("finished")) << t.Screen();
    EXPECT_EQ(e2e::ReadFile(t.Dir() + "/status"), "exit 1\n");
    std::string err = e2e::ReadFile(t.Dir() + "/err");
    err = std::regex_replace(err, std::regex("ssh [^ ]+ tic"), "ssh HOST tic");
    EXPECT_EQ(err, std::string(r.error) + "\n");
    ExpectLinesFitEightyColumns(err);
    EXPECT_EQ(e2e::ReadFile(t.Dir() + "/after"), e2e::ReadFile(t.Dir() + "/before"));
    EXPECT_EQ(t.Row(1), "finished");
    EXPECT_FALSE(std::ifstream(t.Dir() + "/PHONELIS").good());
  }
}

TEST(FoundationE2E, TodaysEmulatorsWithoutTheirEntryRunAsXterm) {
  // Over ssh the far system seldom has kitty's entry.
  if (std::system("infocmp xterm-kitty >/dev/null 2>&1") == 0)
    GTEST_SKIP() << "this system has xterm-kitty's entry";
  Options o;
  o.command = {"sh", "-c",
               "TERM=xterm-kitty \"$0\" /N 2> err; echo \"exit $?\" > status; echo finished; "
               "sleep 60",
               e2e::ProgramPath()};
  Terminal t(o);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("finished")) << t.Screen();
  EXPECT_EQ(e2e::ReadFile(t.Dir() + "/status"), "exit 0\n");
  const std::string err = e2e::ReadFile(t.Dir() + "/err");
  const std::string said = std::regex_replace(err, std::regex("\n"), " ");
  EXPECT_NE(said.find("\"xterm-kitty\" (TERM); the desk ran as xterm-256color."), std::string::npos)
      << err;
  EXPECT_NE(err.find("apt install ncurses-term"), std::string::npos) << err;
  ExpectLinesFitEightyColumns(err);
}
