#include "platform/linux/piped_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/linux/child_signals.h"
#include "platform/linux/shell_command.h"

namespace {
constexpr const char* kShell = "/bin/sh";

// The line's far end: a session of its own whose controlling terminal it
// is, so that the kernel's hang-up at the close reaches the command.
[[noreturn]] void ExecOnLine(int lineFd, const std::string& command) {
  ResetChildSignals();
  if (setsid() < 0 || ioctl(lineFd, TIOCSCTTY, 0) != 0) _exit(127);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (dup2(lineFd, fd) < 0) _exit(127);
  // The desk's own files (the call log, the folder lock) are not the
  // command's business.
  close_range(STDERR_FILENO + 1, ~0U, 0);
  execl(kShell, "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// Whether some process of `group` still runs. An orphan that has ended
// stays in its group until init collects it, which may take a while, so
// those are looked past.
bool GroupRuns(pid_t group) {
  if (kill(-group, 0) != 0 && errno == ESRCH) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    // After the name in parentheses: the state, the parent, the group.
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0, processGroup = 0;
    if (fields >> state >> parent >> processGroup && processGroup == group && state != 'Z')
      return true;
  }
  return false;
}

// A new pseudo-terminal: the desk's end, and the far end already raw, so
// that nothing the command writes before the port's own settings is changed.
bool OpenLine(int& deskFd, int& lineFd) {
  deskFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (deskFd < 0) return false;
  char name[128];
  if (grantpt(deskFd) == 0 && unlockpt(deskFd) == 0 && ptsname_r(deskFd, name, sizeof name) == 0) {
    lineFd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (lineFd >= 0 && tcgetattr(lineFd, &t) == 0) {
      cfmakeraw(&t);
      if (tcsetattr(lineFd, TCSANOW, &t) == 0) return true;
    }
    if (lineFd >= 0) close(lineFd);
  }
  close(deskFd);
  return false;
}
}  // namespace

int PipedLine::Start(const std::string& command) {
  End();
  if (command.find_first_not_of(" \t") == std::string::npos) return -1;
  int deskFd = -1, lineFd = -1;
  if (!OpenLine(deskFd, lineFd)) return -1;
  const pid_t pid = fork();
  if (pid == 0) ExecOnLine(lineFd, command);
  close(lineFd);
  if (pid < 0) {
    close(deskFd);
    return -1;
  }
  pid_ = pid;
  command_ = command;
  failure_.clear();
  fcntl(deskFd, F_SETFL, fcntl(deskFd, F_GETFL) | O_NONBLOCK);
  return deskFd;
}

bool PipedLine::HangUp() {
  if (pid_ <= 0) return false;
  // A command that has ended already has nobody left to tell.
  return kill(-pid_, SIGHUP) == 0 || errno == ESRCH;
}

void PipedLine::End() {
  if (pid_ <= 0) return;
  const pid_t group = pid_;
  pid_ = -1;
  // The shell may run the command as a child of its own and end first at
  // the hang-up: the command has ended when its whole process group has.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
  bool shellEnded = false;
  for (;;) {
    if (!shellEnded) {
      int status = 0;
      const pid_t done = waitpid(group, &status, WNOHANG);
      shellEnded = done == group || (done < 0 && errno == ECHILD);
      if (done == group) failure_ = ShellFailure(command_, status);
    }
    if (shellEnded && !GroupRuns(group)) return;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(-group, SIGKILL);
  if (!shellEnded) {
    while (waitpid(group, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}
