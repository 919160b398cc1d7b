// Runs a piece of a test in a child process: as another user, so that file
// modes count although the tests run as root, and within a deadline, so
// that code that would wait forever (opening a named pipe) fails the test
// instead of hanging it.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

enum class ChildOutcome {
  kTrue,    // the body answered true
  kFalse,   // the body answered false
  kHung,    // still running at the deadline (it was killed)
  kDied,    // ended by a signal
  kNoUser,  // the child could not become the user
};

// The user whose file modes a test runs under: nobody when the tests run
// as root (root ignores modes), else the user running them.
inline std::optional<uid_t> OrdinaryUser() {
  return geteuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt;
}

// Runs `body` in a child, as `user` (its group the same number, no other
// groups) when given, and tells what became of it.
inline ChildOutcome RunInChild(const std::function<bool()>& body,
                               std::optional<uid_t> user = std::nullopt,
                               std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
  const pid_t pid = fork();
  if (pid < 0) return ChildOutcome::kDied;
  if (pid == 0) {
    if (user && (setgroups(0, nullptr) != 0 || setresgid(*user, *user, *user) != 0 ||
                 setresuid(*user, *user, *user) != 0)) {
      _exit(3);
    }
    _exit(body() ? 0 : 1);
  }
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return ChildOutcome::kHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status)) return ChildOutcome::kDied;
  switch (WEXITSTATUS(status)) {
    case 0:
      return ChildOutcome::kTrue;
    case 1:
      return ChildOutcome::kFalse;
    case 3:
      return ChildOutcome::kNoUser;
    default:
      return ChildOutcome::kDied;
  }
}

// For the messages of failed expectations.
inline void PrintTo(ChildOutcome outcome, std::ostream* out) {
  constexpr const char* kNames[] = {"true", "false", "hung", "died", "could not change user"};
  *out << kNames[static_cast<int>(outcome)];
}
