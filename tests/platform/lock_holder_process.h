// A child process that holds the directory's lock under a program's name
// (as /proc shows it) until the test lets it go.
#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "platform/folder_lock.h"

class LockHolderProcess {
 public:
  LockHolderProcess(const std::filesystem::path& file, const char* program) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_NAME, program);
      FolderLock lock;
      const char answer = lock.Take(file) == FolderLock::Outcome::kHeld ? 'y' : 'n';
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
  ~LockHolderProcess() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  LockHolderProcess(const LockHolderProcess&) = delete;
  LockHolderProcess& operator=(const LockHolderProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};
