// The terminal as a person meets it: the shell of the D key, a terminal
// that changes size under the program, the clock beside a typed field.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
}  // namespace
