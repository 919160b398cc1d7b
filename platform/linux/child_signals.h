// For a forked child, before it execs another program.
#pragma once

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
