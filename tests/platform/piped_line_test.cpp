// A COMn set to |command: the command runs with a pseudo-terminal as its
// line, the desk's serial port holding the other end.
#include "platform/linux/piped_line.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/linux/serial_port.h"
#include "tests/platform/scoped_setting.h"
#include "tests/platform/serial_pty.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool OpenCommand(LinuxSerialPort& port, const std::string& command) {
  ScopedSetting com3("RINGDECK_COM3", ("|" + command).c_str());
  return port.SerialOpen(3, 0, 8, 0, 2400, 0);
}

// What the command has written until `want` came (or three seconds passed).
std::string ReadUntil(LinuxSerialPort& port, const std::string& want) {
  std::string got;
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (got.find(want) == std::string::npos && Clock::now() < end) {
    if (WaitForData(port, 50)) got += static_cast<char>(port.SerialReadByte());
  }
  return got;
}

// The process id the command wrote to `file`.
pid_t PidIn(const fs::path& file) {
  for (int i = 0; i < 300 && fs::file_size(file) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  pid_t pid = -1;
  std::ifstream(file) >> pid;
  return pid;
}

// Whether `pid` has ended within a moment (a signal takes one to land): it
// is no more, or only waits for its parent (init, for an orphan) to collect it.
bool Gone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    if (!(stat >> id >> name >> state) || state == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(PipedLineTest, TheCommandHasTheLineAsItsTerminalAndHearsTheDesk) {
  // A descriptor of the desk's own (a file it keeps open) is not the command's.
  const int deskFile = open("/dev/null", O_RDONLY);
  ASSERT_GT(deskFile, 2);
  const std::string deskFd = "/proc/self/fd/" + std::to_string(deskFile);
  LinuxSerialPort port;
  ASSERT_TRUE(OpenCommand(port, "if [ -t 0 ] && [ -t 1 ] && [ -t 2 ]; then echo on-line; fi;"
                                " [ -e " + deskFd + " ] && echo inherited;"
                                " echo to-stderr >&2; exec cat"));
  close(deskFile);
  EXPECT_EQ(ReadUntil(port, "to-stderr\n"), "on-line\nto-stderr\n");
  // The line is raw both ways: CR LF goes and comes back unchanged.
  ASSERT_TRUE(port.SerialSend("ATM1L2\r\n"));
  EXPECT_EQ(ReadUntil(port, "\r\n"), "ATM1L2\r\n");
  // Each line is the desk's own: a second one opens beside it.
  LinuxSerialPort other;
  EXPECT_TRUE(OpenCommand(other, "exec cat"));
}

TEST(PipedLineTest, DtrDropIsTheCommandsHangUpAndTheCloseEndsIt) {
  const fs::path pidFile = fs::temp_directory_path() / ("rdk14-piped-" + std::to_string(getpid()));
  struct Case {
    const char* what;
    std::string command;
    int closeWithinMs;
  };
  // Each command writes the process id to be gone to PIDFILE.
  const Case cases[] = {
      {"a command that ends at the hang-up", "echo $$ > PIDFILE; exec cat", 500},
      // One that will not end is stopped after its moment.
      {"a command that ignores the hang-up",
       "echo $$ > PIDFILE; trap '' HUP TERM; while :; do sleep 0.05; done",
       PipedLine::kEndWaitMs + 500},
      // The shell ends at the hang-up, and the program it runs may do so
      // after it, or not at all.
      {"a child of the shell that ends at the hang-up",
       "sh -c 'echo $$ > PIDFILE; exec cat'; true", 500},
      {"a child of the shell that ignores the hang-up",
       "sh -c 'trap \"\" HUP TERM; echo $$ > PIDFILE; while :; do sleep 0.05; done'; true",
       PipedLine::kEndWaitMs + 500},
  };
  for (const Case& c : cases) {
    std::ofstream(pidFile).close();
    LinuxSerialPort port;
    std::string command = c.command;
    command.replace(command.find("PIDFILE"), 7, pidFile.string());
    ASSERT_TRUE(OpenCommand(port, command)) << c.what;
    const pid_t pid = PidIn(pidFile);
    ASSERT_GT(pid, 0) << c.what;
    const auto start = Clock::now();
    port.SerialClose();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(c.closeWithinMs)) << c.what;
    EXPECT_TRUE(Gone(pid)) << c.what;
  }
  fs::remove(pidFile);

  // DTR down reaches the command as SIGHUP, and the line stays open.
  LinuxSerialPort port;
  ASSERT_TRUE(
      OpenCommand(port, "trap 'echo hung-up; trap - HUP' HUP; echo up; while :; do sleep 0.05; done"));
  ASSERT_EQ(ReadUntil(port, "up\n"), "up\n");
  EXPECT_TRUE(port.SerialDropsDtr());
  EXPECT_TRUE(port.SerialSetDtr(1));
  EXPECT_TRUE(port.SerialSetDtr(0));
  EXPECT_NE(ReadUntil(port, "hung-up\n").find("hung-up\n"), std::string::npos);
  EXPECT_TRUE(port.SerialSend("AT\r\n"));
}

TEST(PipedLineTest, NoCommandIsNoPortAndAMissingOneSaysSo) {
  LinuxSerialPort port;
  EXPECT_FALSE(OpenCommand(port, ""));
  EXPECT_FALSE(OpenCommand(port, "  \t"));
  EXPECT_FALSE(port.SerialIsOpen());
  // The shell's own message is the modem's reply, for the call screen to show.
  ASSERT_TRUE(OpenCommand(port, "rdk14-no-such-modem-program"));
  EXPECT_NE(ReadUntil(port, "not found").find("rdk14-no-such-modem-program: not found"),
            std::string::npos);
  // Once closed, the port says why its line was dead: the program, not the
  // words around it. A command that ran and ended leaves no reason.
  const struct {
    const char* command;
    const char* failure;
  } cases[] = {
      {"rdk14-no-such-modem-program --dial 'x {}'", "not found: rdk14-no-such-modem-program"},
      {"LANG=C exec rdk14-no-such-modem-program", "not found: rdk14-no-such-modem-program"},
      {"/dev/null", "cannot run: /dev/null"},
      {"exit 3", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(OpenCommand(port, c.command)) << c.command;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    port.SerialClose();
    EXPECT_EQ(port.SerialFailure(3), c.failure) << c.command;
    EXPECT_EQ(port.SerialFailure(2), "") << c.command;
  }
  // A device opened after a command that was not found has no reason.
  ASSERT_TRUE(OpenCommand(port, "rdk14-no-such-modem-program"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  port.SerialClose();
  PtyPair pty(3);
  ASSERT_TRUE(port.SerialOpen(3, 0, 8, 0, 2400, 0));
  port.SerialClose();
  EXPECT_EQ(port.SerialFailure(3), "");
}

}  // namespace
