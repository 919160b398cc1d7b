// A stop signal from outside (SIGTSTP; in the desk's raw mode Ctrl-Z is a
// key) while the desk draws all the time, as a shell with job control runs
// it: the terminal is given back, nothing of the desk reaches it until the
// continue, and once continued the desk goes on, without a second stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/terminal_console.h"
#include "platform/scoped_setting.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What xterm's description takes the desk's screen away with, and what
// brings it back.
constexpr const char* kLeaveEnd = "\x1b[?1049l\x1b[23;0;0t";
constexpr const char* kEnter = "\x1b[?1049h";

// The text among the escape sequences of terminal output.
std::string VisibleText(const std::string& out) {
  return std::regex_replace(out, std::regex("\x1b(\\[[0-9;?]*[ -/]*[@-~]|[()][AB0]|[=>])|\r"), "");
}

// The state letter of a process (R, S, T ...), or 0 once it is gone.
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text) || text.rfind(')') == std::string::npos) return 0;
  return text[text.rfind(')') + 2];
}

// The desk's side: draws a picture that changes whole between frames (so
// that the screen's pacer has much to send), sleeping between the drawings
// as the desk's loops do, until it reads q.
[[noreturn]] void DrawForEver(int slave) {
  std::FILE* in = fdopen(dup(slave), "r");
  std::FILE* out = fdopen(dup(slave), "w");
  TerminalConsole console(in, out);
  std::string error;
  if (!console.Start(error)) _exit(3);
  std::vector<Cell> cells(50 * 80);
  for (int frame = 0;; ++frame) {
    for (std::size_t i = 0; i < cells.size(); ++i)
      cells[i] = Cell{static_cast<std::uint8_t>('A' + (frame + i) % 26),
                      static_cast<std::uint8_t>(frame % 2 ? 0x1E : 0x4F)};
    console.ShowScreen(cells.data(), 50, 80, false);
    usleep(10'000);  // the pacer sends the frame meanwhile
    console.WaitForKey(0, -1);
    if (console.ReadKey() == "q") break;
  }
  console.Stop();
  _exit(0);
}

// A session of its own on `slave` whose leader stands for the user's shell:
// the desk runs in a process group of its own, the terminal's foreground.
// Answers the leader, and the desk's process id in `desk`.
pid_t StartUnderShell(const char* slaveName, pid_t& desk) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t shell = fork();
  if (shell == 0) {
    close(pipeFds[0]);
    setsid();
    const int slave = open(slaveName, O_RDWR);  // the session's terminal now
    const pid_t child = fork();
    if (child == 0) {
      setpgid(0, 0);
      while (tcgetpgrp(slave) != getpid()) usleep(1000);
      DrawForEver(slave);
    }
    setpgid(child, child);
    tcsetpgrp(slave, child);
    ssize_t ignored = write(pipeFds[1], &child, sizeof child);
    (void)ignored;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
  }
  close(pipeFds[1]);
  desk = -1;
  if (read(pipeFds[0], &desk, sizeof desk) != sizeof desk) desk = -1;
  close(pipeFds[0]);
  return shell;
}

class Received {
 public:
  explicit Received(int master) : master_(master), reader_([this] { Read(); }) {}
  ~Received() {
    stop_ = true;
    reader_.join();
  }
  std::size_t Size() {
    std::lock_guard lock(mutex_);
    return bytes_.size();
  }
  std::string From(std::size_t from) {
    std::lock_guard lock(mutex_);
    return bytes_.substr(std::min(from, bytes_.size()));
  }
  // Waits up to `within` for `text` after `from`.
  bool WaitFor(const std::string& text, std::size_t from, std::chrono::milliseconds within) {
    const auto end = Clock::now() + within;
    while (From(from).find(text) == std::string::npos) {
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

 private:
  void Read() {
    char buffer[8192];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      {
        std::lock_guard lock(mutex_);
        bytes_.append(buffer, static_cast<std::size_t>(n));
      }
      // As slow as a terminal that draws what it reads: the desk's output
      // waits a moment to be taken, as a drain of it does.
      std::this_thread::sleep_for(3ms);
    }
  }
  int master_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::string bytes_;
  std::thread reader_;
};

bool WaitForState(pid_t pid, char state, std::chrono::milliseconds within) {
  const auto end = Clock::now() + within;
  while (StateOf(pid) != state) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(TerminalStop, NothingIsDrawnWhileStoppedAndTheContinueDoesNotStopAgain) {
  ScopedSetting term("TERM", "xterm-256color");
  ScopedSetting locale("LC_ALL", "C.UTF-8");
  int master = -1, slave = -1;
  char slaveName[256];
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, slaveName, nullptr, &size), 0);
  close(slave);
  pid_t desk = -1;
  // Forked before the reading thread starts: a child of a process with
  // threads could find a lock held for ever.
  const pid_t shell = StartUnderShell(slaveName, desk);
  ASSERT_GT(shell, 0);
  ASSERT_GT(desk, 0);
  std::optional<Received> received(master);
  // Whatever goes wrong, nothing of the test is left running.
  struct Reaper {
    pid_t shell, desk;
    ~Reaper() {
      if (StateOf(shell) == 0) return;
      kill(-desk, SIGKILL);
      kill(shell, SIGKILL);
      waitpid(shell, nullptr, 0);
    }
  } reaper{shell, desk};
  ASSERT_TRUE(received->WaitFor(kEnter, 0, 15s)) << "the desk did not start: " << received->From(0);

  constexpr int kRounds = 30;
  int drawnWhileStopped = 0, stoppedAgain = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Drawing at the moment of the stop.
    const std::size_t drawing = received->Size();
    ASSERT_TRUE(received->WaitFor("\x1b[", drawing, 2s)) << "not drawing, state " << StateOf(desk);
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 7));
    const std::size_t before = received->Size();
    // Twice, as a user's kill may come beside the shell's own.
    kill(desk, SIGTSTP);
    if (round % 2) {
      std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
      kill(desk, SIGTSTP);
    }
    ASSERT_TRUE(WaitForState(desk, 'T', 3s)) << "not stopped";
    std::this_thread::sleep_for(50ms);
    // Once the desk's screen is gone, only the rest of the leave sequence
    // until the continue.
    const std::string sent = received->From(before);
    const std::size_t left = sent.find(kLeaveEnd);
    ASSERT_NE(left, std::string::npos) << "the terminal was not given back";
    if (sent.substr(left) != kLeaveEnd) ++drawnWhileStopped;

    const std::size_t stopped = received->Size();
    kill(desk, SIGCONT);
    ASSERT_TRUE(received->WaitFor(kEnter, stopped, 3s)) << "not taken back";
    // Nor is anything drawn before the desk's screen is back.
    const std::string resumed = received->From(stopped);
    if (!VisibleText(resumed.substr(0, resumed.find(kEnter))).empty()) ++drawnWhileStopped;
    std::this_thread::sleep_for(100ms);
    if (StateOf(desk) == 'T') {
      ++stoppedAgain;
      kill(desk, SIGCONT);
    }
  }
  EXPECT_EQ(drawnWhileStopped, 0) << "of " << kRounds << " stops";
  EXPECT_EQ(stoppedAgain, 0) << "of " << kRounds << " continues";

  ASSERT_EQ(write(master, "q", 1), 1);
  int status = 0;
  const auto end = Clock::now() + 5s;
  while (waitpid(shell, &status, WNOHANG) == 0 && Clock::now() < end)
    std::this_thread::sleep_for(10ms);
  if (StateOf(shell) != 0)
    ADD_FAILURE() << "the desk did not end at q";
  else
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  received.reset();
  close(master);
}

}  // namespace
