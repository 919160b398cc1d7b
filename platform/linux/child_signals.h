// For a forked child, before it execs another program.
#pragma once

#include <linux/close_range.h>
#include <unistd.h>

#include <csignal>

// The desk ignores SIGPIPE (and SIGINT while a child runs) and blocks
// signals around its handlers; a program it starts must not inherit that.
inline void ResetChildSignals() {
  for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGTERM, SIGHUP}) {
    std::signal(s, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Only standard input, output and error reach the program: whatever else
// the desk has open (PHONELIS's lock, the call log, the serial port) closes
// at the exec, even a descriptor someone opened without close-on-exec.
// Closed at the exec rather than now, so that a pipe reporting a failed
// exec still works.
inline void KeepOnlyStandardDescriptors() {
  close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
}
