// A COMn set to |command: the command is the modem. It runs through
// /bin/sh with a pseudo-terminal as its line (its standard input, output
// and error, and its controlling terminal), and the desk holds the other
// end as the port. A dropped DTR reaches it as SIGHUP, as a hang-up of its
// line would; closing the port hangs the line up for good.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

class PipedLine {
 public:
  // How long a command may take to end once its line is gone.
  static constexpr int kEndWaitMs = 1000;

  PipedLine() = default;
  ~PipedLine() { End(); }
  PipedLine(const PipedLine&) = delete;
  PipedLine& operator=(const PipedLine&) = delete;

  // Whether a COMn setting names a command.
  static bool IsCommand(const std::string& setting) { return setting.rfind('|', 0) == 0; }

  // Starts `command` on a new line; the desk's end (non-blocking, close on
  // exec), or -1 when there is no command or it cannot be started.
  int Start(const std::string& command);
  bool Running() const { return pid_ > 0; }
  // The DTR drop: SIGHUP to the command's process group.
  bool HangUp();
  // Once the desk's end is closed: the command has a moment to end, and is
  // stopped if it does not.
  void End();
  // Once ended, once: "not found: NAME" when the shell found no program
  // NAME to run, "cannot run: NAME" when it could not run it; else empty.
  std::string TakeFailure() { return std::exchange(failure_, {}); }

 private:
  pid_t pid_ = -1;
  std::string command_;
  std::string failure_;
};
