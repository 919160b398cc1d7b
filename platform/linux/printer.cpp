#include "platform/linux/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "codes/ascii_case.h"
#include "platform/linux/child_signals.h"
#include "platform/linux/linux_command_interpreter.h"
#include "platform/linux/locale_text.h"
#include "platform/linux/shell_command.h"

namespace {

constexpr const char* kSettingName = "RINGDECK_PRINTER";
constexpr const char* kCharsetSettingName = "RINGDECK_PRINTER_CHARSET";

enum class Charset { kByTarget, kCp437, kLocale };

// The setting's charset, in either case; nothing for a value it has not.
std::optional<Charset> CharsetOf(const char* value) {
  if (value == nullptr || *value == '\0') return Charset::kByTarget;
  std::string name;
  for (const char* c = value; *c != '\0'; ++c) name += AsciiLower(*c);
  if (name == "cp437") return Charset::kCp437;
  if (name == "locale") return Charset::kLocale;
  return std::nullopt;
}

// A character device is a printer of its own, which prints CP437.
bool IsDevice(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}
constexpr const char* kDefaultDevice = "/dev/lp0";
constexpr const char* kShell = "/bin/sh";

using SteadyClock = std::chrono::steady_clock;

// How often a wait asks whether to go on (the user may press Esc).
constexpr int kWaitSliceMs = 50;

int MsLeft(SteadyClock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Runs in the forked child: the pipe becomes standard input, and the
// command's own output goes nowhere, so that it cannot scribble over the
// full-screen display (lp reports its request id there).
[[noreturn]] void ExecCommand(int inputFd, const std::string& command) {
  ResetChildSignals();
  setpgid(0, 0);
  if (dup2(inputFd, STDIN_FILENO) == -1) _exit(127);
  const int nullFd = open("/dev/null", O_WRONLY);
  if (nullFd != -1) {
    dup2(nullFd, STDOUT_FILENO);
    dup2(nullFd, STDERR_FILENO);
    if (nullFd > STDERR_FILENO) close(nullFd);
  }
  KeepOnlyStandardDescriptors();
  execl(kShell, "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

LinuxPrinter::~LinuxPrinter() {
  if (fd_ != -1 || child_ != -1) Close();
}

std::string LinuxPrinter::Target() const {
  std::string target;
  if (setting_) {
    target = *setting_;
  } else if (const char* value = std::getenv(kSettingName)) {
    target = value;
  }
  if (!target.empty()) return target;
  LinuxCommandInterpreter interpreter;
  return interpreter.FindProgram("lp") ? "|lp" : kDefaultDevice;
}

std::string LinuxPrinter::CharsetSettingError() {
  const char* value = std::getenv(kCharsetSettingName);
  if (CharsetOf(value)) return {};
  return std::string("rdk14: ") + kCharsetSettingName + " must be cp437 or locale (it is \"" +
         value + "\")";
}

bool LinuxPrinter::Open() {
  if (fd_ != -1 || child_ != -1) Close();
  const std::optional<Charset> charset =
      CharsetOf(charsetSetting_ ? charsetSetting_->c_str() : std::getenv(kCharsetSettingName));
  failure_.clear();
  if (!charset) return false;
  const std::string target = Target();
  // The default device is never created: a missing /dev/lp0 is a printer
  // that is not there, not a file to make.
  const bool open = target.front() == '|' ? OpenCommand(target.substr(1))
                                          : OpenPath(target, target != kDefaultDevice);
  if (!open && target == kDefaultDevice && errno == ENOENT)
    failure_ = std::string("no printer: set ") + kSettingName;
  else if (!open && target.front() != '|')
    failure_ = target + ": " + std::strerror(errno);
  toLocale_ = *charset == Charset::kLocale || (*charset == Charset::kByTarget && !IsDevice(fd_));
  return open;
}

bool LinuxPrinter::OpenPath(const std::string& path, bool create) {
  // Non-blocking, so that a printer that stops taking data times out in
  // Write instead of hanging the desk.
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  do {
    fd_ = open(path.c_str(), flags, 0666);
  } while (fd_ == -1 && errno == EINTR);
  return fd_ != -1;
}

bool LinuxPrinter::OpenCommand(const std::string& command) {
  if (command.find_first_not_of(' ') == std::string::npos) return false;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) == -1) return false;
  const pid_t pid = fork();
  if (pid == -1) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  if (pid == 0) {
    close(pipeFds[1]);
    ExecCommand(pipeFds[0], command);
  }
  // Also set here, so the group exists before any kill below can need it.
  setpgid(pid, pid);
  close(pipeFds[0]);
  child_ = pid;
  command_ = command;
  fd_ = pipeFds[1];
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool LinuxPrinter::Write(std::string_view text) {
  if (fd_ == -1) return false;
  const std::string converted = toLocale_ ? Cp437ToLocale(text) : std::string();
  failed_ = !WriteAll(toLocale_ ? std::string_view(converted) : text);
  return !failed_;
}

bool LinuxPrinter::WriteAll(std::string_view bytes) {
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(stallMs);
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      deadline = SteadyClock::now() + std::chrono::milliseconds(stallMs);
      continue;
    }
    if (n == -1 && errno == EINTR) continue;
    if (n == -1 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (MsLeft(deadline) == 0) {  // the printer's time-out
      failure_ = "the printer takes no data";
      return false;
    }
    pollfd p{fd_, POLLOUT, 0};
    const int ready = poll(&p, 1, std::min(MsLeft(deadline), kWaitSliceMs));
    if (ready == -1 && errno != EINTR) return false;
    if (ready == 0 && !KeepWaitingNow()) return false;
  }
  return true;
}

bool LinuxPrinter::Close() {
  if (fd_ == -1 && child_ == -1) return false;
  bool ok = !failed_;
  if (fd_ != -1) {
    // Linux frees the descriptor even when close reports EINTR.
    if (close(fd_) == -1 && errno != EINTR) ok = false;
    fd_ = -1;
  }
  if (child_ != -1) ok = WaitForCommand() && ok;
  failed_ = false;
  return ok;
}

// The command has its whole input; it must now end, and end well. One that
// keeps running past the wait, or whose input was cut short (it would print
// half a listing, or never read at all), is stopped and counts as a failure.
bool LinuxPrinter::WaitForCommand() {
  const pid_t pid = std::exchange(child_, -1);
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(exitWaitMs);
  auto nextCheck = SteadyClock::now() + std::chrono::milliseconds(kWaitSliceMs);
  int status = 0;
  bool stop = failed_;
  while (!stop) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      NoteCommandEnd(status);
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (done == -1 && errno != EINTR) return false;
    if (MsLeft(deadline) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (SteadyClock::now() >= nextCheck) {
      stop = !KeepWaitingNow();
      nextCheck = SteadyClock::now() + std::chrono::milliseconds(kWaitSliceMs);
    }
  }
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
  // One that had ended by itself, before it could take its input, says why.
  NoteCommandEnd(status);
  return false;
}

// The shell's own reason, else the program's failing status.
void LinuxPrinter::NoteCommandEnd(int status) {
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 0) return;
  failure_ = ShellFailure(command_, status);
  if (failure_.empty())
    failure_ = ProgramOfCommand(command_) + ": exit status " + std::to_string(WEXITSTATUS(status));
}
