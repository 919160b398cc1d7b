#include "platform/linux/linux_command_interpreter.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* kDefaultShell = "/bin/sh";
// PATH as the C library takes it when the setting is missing.
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// While a child runs in the foreground, Ctrl-C and Ctrl-\ are meant for it:
// the desk ignores them, as system() does, and takes them back afterwards.
class ChildSignals {
 public:
  ChildSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~ChildSignals() {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

 private:
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
};

// In the child, before exec: signals the desk ignores (SIGINT and SIGQUIT
// now, SIGPIPE always) would stay ignored in the new program.
void ResetChildSignals() {
  for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) std::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) == -1) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<char*> ArgumentPointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Starts each candidate argument vector in turn in one child until one
// execs; -1 when none can. A close-on-exec pipe tells the parent whether
// exec failed: it stays silent on success and carries errno otherwise.
int Run(const std::vector<std::vector<std::string>>& candidates) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) == -1) return -1;
  std::vector<std::vector<char*>> pointers;
  for (const auto& argv : candidates) pointers.push_back(ArgumentPointers(argv));

  ChildSignals childSignals;
  const pid_t pid = fork();
  if (pid == -1) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return -1;
  }
  if (pid == 0) {
    close(pipeFds[0]);
    ResetChildSignals();
    // Only 0-2 reach the program (the pipe closes at the exec as well).
    close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    for (auto& argv : pointers) execv(argv[0], argv.data());
    const int error = errno;
    ssize_t ignored = write(pipeFds[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(pipeFds[1]);
  int childError = 0;
  ssize_t got;
  do {
    got = read(pipeFds[0], &childError, sizeof childError);
  } while (got == -1 && errno == EINTR);
  close(pipeFds[0]);
  const int status = WaitFor(pid);
  return got > 0 ? -1 : status;
}
}  // namespace

int LinuxCommandInterpreter::RunShell() {
  const char* shell = std::getenv("SHELL");
  std::vector<std::vector<std::string>> candidates;
  if (shell != nullptr && *shell != '\0') candidates.push_back({shell});
  candidates.push_back({kDefaultShell});
  return Run(candidates);
}

int LinuxCommandInterpreter::RunProgram(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -1;
  return Run({argv});
}

std::optional<std::string> LinuxCommandInterpreter::FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  const char* pathSetting = std::getenv("PATH");
  const std::string_view path = pathSetting != nullptr ? pathSetting : kDefaultPath;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    // An empty entry of PATH is the current directory.
    std::string folder(path.substr(start, end - start));
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> LinuxCommandInterpreter::Setting(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}
