// The terminal as a person meets it: the shell of the D key, a terminal
// that changes size under the program or goes away, the clock beside a
// typed field, and a viewer stopped and continued by the shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "e2e/e2e_harness.h"

namespace {

using e2e::Options;
using e2e::Terminal;

// The pseudo-terminal the program in the pane draws on.
std::string TerminalDeviceOf(int pid) {
  std::string tty = e2e::Run({"ps", "-o", "tty=", "-p", std::to_string(pid)});
  while (!tty.empty() && (tty.back() == '\n' || tty.back() == ' ')) tty.pop_back();
  return tty.empty() ? tty : "/dev/" + tty;
}

// Gives the program's terminal a new size, as a window manager would; the
// kernel tells the program with SIGWINCH.
bool SetTerminalSize(const std::string& device, int cols, int rows) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return false;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  const bool done = ioctl(fd, TIOCSWINSZ, &size) == 0;
  close(fd);
  return done;
}

TEST(TerminalE2E, CommandShellGetsTheTerminalAndGivesItBack) {
  Options o = e2e::WithArgs({"/N"});
  o.env = {{"SHELL", "/bin/sh"}, {"PS1", "rdk-shell$ "}};
  Terminal t(o);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"d"});
  ASSERT_TRUE(t.WaitFor("rdk-shell\\$")) << t.Screen();
  EXPECT_EQ(t.Row(1), "            Type EXIT And Press Enter To Return To Ringdeck!");
  // The shell runs in normal mode: typed keys echo and Ctrl-C is its own.
  t.Type("echo shell-$((6*7))");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("shell-42")) << t.Screen();
  t.Keys({"C-c"});
  t.Type("exit");
  t.Keys({"Enter"});
  ASSERT_TRUE(e2e::WaitForMainScreen(t, 10)) << t.Screen();
  EXPECT_EQ(t.Screen().find("shell-42"), std::string::npos) << t.Screen();
  EXPECT_FALSE(t.ExitCode().has_value());
  // Raw again: Esc reaches the program and ends it.
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(t.ExitCode(), 0);
}

TEST(TerminalE2E, ClockTicksLeaveTheFieldCursorAlone) {
  Terminal t(e2e::WithArgs({"/N"}));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"IC"});  // a new entry: the cursor waits in its name field
  t.Settle();
  const std::string field = t.Cursor();
  ASSERT_EQ(field.substr(field.size() - 1), "1") << "cursor hidden: " << field;
  const std::string before = t.Row(25);
  // Across two ticks of the clock on row 25.
  for (int i = 0; i < 5; ++i) {
    usleep(500'000);
    EXPECT_EQ(t.Cursor(), field) << t.Row(25);
  }
  EXPECT_NE(t.Row(25), before);
}

TEST(TerminalE2E, ResizingNeverBreaksTheDesk) {
  Terminal t(e2e::WithArgs({"/N"}));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  const std::string full = t.Screen();
  const std::string device = TerminalDeviceOf(t.Pid());
  ASSERT_FALSE(device.empty());
  for (auto [cols, rows] : {std::pair{60, 20}, std::pair{20, 5}, std::pair{132, 43}}) {
    ASSERT_TRUE(SetTerminalSize(device, cols, rows));
    t.Keys({"Down"});
    t.Settle();
    EXPECT_FALSE(t.ExitCode().has_value()) << cols << "x" << rows;
  }
  ASSERT_TRUE(SetTerminalSize(device, 80, 25));
  t.Keys({"Up"});
  t.Settle();
  // Back at its size, the whole desk is there again.
  ASSERT_TRUE(t.WaitFor("Current Time")) << t.Screen();
  EXPECT_EQ(t.Row(1), full.substr(0, full.find('\n')));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(t.ExitCode(), 0);
}

TEST(TerminalE2E, ALocaleNeverGeneratedThatSaysUtf8DrawsInUtf8) {
  for (const auto& [setting, name] : {std::pair{"LC_ALL", "de_DE.UTF-8"}, std::pair{"LC_CTYPE", "UTF-8"}}) {
    SCOPED_TRACE(setting);
    Options o = e2e::WithArgs({"/N"});
    o.env = {{setting, name}};
    Terminal t(o);
    ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
    EXPECT_EQ(t.Row(1).substr(0, 3), "\xE2\x95\x94") << t.Row(1);  // the frame's double corner
    EXPECT_NE(t.Row(3).find("\xE2\x94\x80"), std::string::npos) << t.Row(3);  // a single line
    t.Keys({"Escape"});
    ASSERT_TRUE(t.WaitExit(10));
  }
}

TEST(TerminalE2E, ACursorThatCannotBeHiddenIsParkedOutOfTheWay) {
  for (const char* term : {"vt100", "xterm-mono", "ansi"}) {
    SCOPED_TRACE(term);
    Options o = e2e::WithArgs({"/N"});
    o.env = {{"TERM", term}};
    Terminal t(o);
    ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
    // Not on the clock's row beside the time, but in the corner, across ticks.
    EXPECT_EQ(t.Cursor(), "25 80 1");
    usleep(1'200'000);
    EXPECT_EQ(t.Cursor(), "25 80 1");
    // Find draws its own cursor: the terminal's stands on it, one cursor.
    t.Keys({"f"});
    ASSERT_TRUE(t.WaitFor("Type The Letters To Search For")) << t.Screen();
    t.Settle(800);
    const std::string find = t.Row(21);
    EXPECT_EQ(t.Cursor(), "21 " + std::to_string(e2e::ColumnOf(find, "\xE2\x96\x88")) + " 1") << find;
    t.Keys({"Escape"});
    t.Settle();
    t.Keys({"Escape"});
    ASSERT_TRUE(t.WaitExit(10));
  }
}

TEST(TerminalE2E, TooSmallATerminalShowsOneLineAndTheDeskComesBackWhole) {
  Terminal t(e2e::WithArgs({"/N"}));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  const std::string desk = e2e::AboveClock(t);
  t.Resize(70, 20);
  ASSERT_TRUE(t.WaitFor("at least")) << t.Screen();
  // One line, centred in the 70 x 20 the program now has, and nothing else.
  const std::string line = "The terminal must be at least 80 columns by 25 rows (it is 70x20)";
  EXPECT_EQ(t.Screen(), std::string(9, '\n') + "  " + line + "\n" + std::string(10, '\n'));
  // Keys wait for a desk that can be seen: Insert would open the editor.
  t.Keys({"IC", "Down"});
  t.Settle();
  EXPECT_FALSE(t.ExitCode().has_value());
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitFor("Current Time")) << t.Screen();
  t.Settle();
  EXPECT_EQ(e2e::AboveClock(t), desk);
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_EQ(t.ExitCode(), 0);
}

// The state letter of a process (R, S, Z ...), or "" once it is gone.
std::string ProcessState(int pid) {
  const std::string stat = e2e::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos ? "" : stat.substr(close + 2, 1);
}

// The first child process of `pid` found in /proc.
int ChildOf(int pid) {
  const std::string p = std::to_string(pid);
  const std::string children = e2e::ReadFile("/proc/" + p + "/task/" + p + "/children");
  return std::atoi(children.c_str());
}

TEST(TerminalE2E, ClosingTheTerminalUnderTheCommandShellEndsTheDesk) {
  // The program is not the terminal's session leader, so no SIGHUP reaches
  // it: only its terminal's end tells it.
  Options o;
  o.env = {{"SHELL", "/bin/sh"}};
  o.command = {"bash", "-c", "\"$0\" /N; sleep 60", e2e::ProgramPath()};
  Terminal t(o);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  const int desk = ChildOf(t.Pid());
  ASSERT_GT(desk, 0);
  t.Keys({"d"});
  ASSERT_TRUE(t.WaitFor("Type EXIT And Press Enter")) << t.Screen();
  t.Type("echo shell-$((6*7))");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("shell-42")) << t.Screen();
  t.HangUp();
  std::string state = ProcessState(desk);
  for (int i = 0; i < 50 && state != "" && state != "Z"; ++i) {
    usleep(100'000);
    state = ProcessState(desk);
  }
  EXPECT_TRUE(state == "" || state == "Z") << "still running, state " << state;
  if (state != "" && state != "Z") kill(desk, SIGKILL);
}

// The desk under a shell with job control, as a user's terminal runs it.
Options InJobShell(Options o) {
  o.env["PS1"] = "job-shell$ ";
  o.command = {"bash", "--norc", "--noprofile", "-i"};
  return o;
}

// Starts `rdk14 /N` at the shell's prompt; true once the main screen shows.
bool StartDeskInShell(Terminal& t) {
  if (!t.WaitFor("job-shell\\$")) return false;
  t.Type("'" + e2e::ProgramPath() + "' /N");
  t.Keys({"Enter"});
  return e2e::WaitForMainScreen(t);
}

TEST(TerminalE2E, AStoppedViewerIsLeftAloneUntilItEnds) {
  // A shell with job control runs the desk, as a user's terminal does.
  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/README.DOC", e2e::ReadFile(std::string(SOURCE_DIR) + "/README.DOC"));
  Options o = e2e::InFolder(dir);
  o.env = {{"RINGDECK_VIEWER", "less"}, {"LESS", ""}};
  Terminal t(InJobShell(o));
  ASSERT_TRUE(StartDeskInShell(t)) << t.Screen();
  t.Keys({"F1"});
  // Wait for the document itself: "Ringdeck" is on the desk's own screen too,
  // and a Ctrl-Z typed before the viewer has the terminal is a key to the desk.
  ASSERT_TRUE(t.WaitFor("Moving around the directory")) << t.Screen();
  t.Settle();
  ASSERT_EQ(t.Screen().find("Current Time"), std::string::npos) << t.Screen();
  t.Keys({"C-z"});
  ASSERT_TRUE(t.WaitFor("Stopped")) << t.Screen();
  t.Type("fg");
  t.Keys({"Enter"});
  t.Settle(1500);
  // The viewer is back and the desk has not painted over it.
  const std::string viewer = t.Screen();
  EXPECT_EQ(viewer.find("Current Time"), std::string::npos) << viewer;
  EXPECT_EQ(viewer.find("Esc - Exit"), std::string::npos) << viewer;
  t.Keys({"q"});
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("job-shell\\$")) << t.Screen();
}
}  // namespace

namespace {
TEST(TerminalE2E, AStopSignalGivesTheTerminalBackUntilTheDeskContinues) {
  // A shell with job control runs the desk, as a user's terminal does.
  Options o = e2e::WithArgs({});
  o.env = {};
  Terminal t(InJobShell(o));
  ASSERT_TRUE(StartDeskInShell(t)) << t.Screen();
  const std::string desk = e2e::AboveClock(t);
  const int pid = ChildOf(t.Pid());
  ASSERT_GT(pid, 0);
  // Sent from outside: in the desk's raw mode Ctrl-Z is a key.
  kill(pid, SIGTSTP);
  ASSERT_TRUE(t.WaitFor("Stopped")) << t.Screen();
  EXPECT_EQ(t.Screen().find("Current Time"), std::string::npos) << t.Screen();
  t.Type("fg");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Current Time", 5)) << t.Screen();
  t.Settle();
  EXPECT_EQ(e2e::AboveClock(t), desk);
  // Raw again: Esc reaches the desk, and the shell has its terminal back.
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("job-shell\\$")) << t.Screen();
}

TEST(TerminalE2E, AKeyDuringTheTitleIsKeptForTheMainScreen) {
  Options o = e2e::WithArgs({"/N"});
  o.dir = e2e::MakeTempDir();
  e2e::WriteFile(o.dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("Ann", "555-0101"),
                                                          e2e::Record("Bob", "555-0102")}));
  Terminal t(o);
  ASSERT_TRUE(t.WaitFor("Load Toggles|Version 1\\.4", 5)) << t.Screen();
  t.Keys({"Down"});
  ASSERT_TRUE(e2e::WaitForMainScreen(t, 5)) << t.Screen();
  EXPECT_NE(t.Row(2).find("# 2 "), std::string::npos) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
}
}  // namespace

namespace {
// The processor time `pid` has used, in clock ticks.
long CpuTicks(int pid) {
  const std::string stat = e2e::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long ticks = 0;
  // After the name: the state is field 3, user and system time 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stol(field);
  return ticks;
}

// The D key's shell is killed (SIGKILL): it cannot give the terminal back
// as it would at its exit. The desk takes it back itself: no stop, no spin,
// and its keys work.
TEST(TerminalE2E, AKilledCommandShellLeavesTheDeskItsTerminal) {
  for (const bool inJobShell : {false, true}) {
    SCOPED_TRACE(inJobShell ? "under a shell with job control" : "as the session leader");
    const std::string dir = e2e::MakeTempDir();
    // An interactive bash, which makes its own process group the terminal's.
    e2e::WriteFile(dir + "/d-shell",
                   "#!/bin/sh\nexport PS1='d-shell$ '\n"
                   "exec bash --norc --noprofile -i\n");
    chmod((dir + "/d-shell").c_str(), 0700);
    Options o = e2e::InFolder(dir);
    o.env = {{"SHELL", dir + "/d-shell"}};
    if (inJobShell) o = InJobShell(o);
    Terminal t(o);
    if (inJobShell)
      ASSERT_TRUE(StartDeskInShell(t)) << t.Screen();
    else
      ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
    const int desk = inJobShell ? ChildOf(t.Pid()) : t.Pid();
    ASSERT_GT(desk, 0);
    t.Keys({"d"});
    ASSERT_TRUE(t.WaitFor("d-shell\\$")) << t.Screen();
    const int shell = ChildOf(desk);
    ASSERT_GT(shell, 0);
    kill(shell, SIGKILL);
    ASSERT_TRUE(e2e::WaitForMainScreen(t, 10)) << t.Screen();
    EXPECT_EQ(t.Screen().find("Stopped"), std::string::npos) << t.Screen();
    // A key read, then waiting for the next, not reading the terminal in a
    // loop that fails at once.
    t.Keys({"Down"});
    const long before = CpuTicks(desk);
    usleep(1'000'000);
    EXPECT_LT(CpuTicks(desk) - before, sysconf(_SC_CLK_TCK) / 4);
    t.Keys({"Escape"});
    if (inJobShell) {
      std::string state = ProcessState(desk);
      for (int i = 0; i < 100 && state != "" && state != "Z"; ++i) {
        usleep(100'000);
        state = ProcessState(desk);
      }
      EXPECT_TRUE(state == "" || state == "Z") << "still there, state " << state;
      EXPECT_TRUE(t.WaitFor("job-shell\\$")) << t.Screen();
      EXPECT_EQ(t.Screen().find("Stopped"), std::string::npos) << t.Screen();
      if (state != "" && state != "Z") kill(desk, SIGKILL);
    } else {
      EXPECT_TRUE(t.WaitExit(10)) << t.Screen();
    }
  }
}
}  // namespace
