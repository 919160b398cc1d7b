// A child process that holds a lock of the directory under a program's
// name (as /proc shows it) until the test lets it go: the directory's lock
// (a desk changing an entry, or another writer) or the folder's (a desk).
#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "platform/folder_lock.h"

class LockHolderProcess {
 public:
  enum class Holds { kDirectory, kFolder };

  LockHolderProcess(const std::filesystem::path& file, const char* program,
                    Holds holds = Holds::kDirectory) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_NAME, program);
      FolderLock desk;
      DirectoryLock writer;
      const bool held = holds == Holds::kFolder
                            ? desk.Take(file) == LockOutcome::kHeld
                            : writer.Take(file, std::chrono::milliseconds(0)) == LockOutcome::kHeld;
      const char answer = held ? 'y' : 'n';
      (void)!write(ready[1], &answer, 1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char answer = 0;
    (void)!read(ready[0], &answer, 1);
    close(ready[0]);
    held_ = answer == 'y';
  }
  ~LockHolderProcess() { Stop(); }
  LockHolderProcess(const LockHolderProcess&) = delete;
  LockHolderProcess& operator=(const LockHolderProcess&) = delete;

  // Ends the holder now (the kernel drops its lock).
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t Pid() const { return pid_; }
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};
