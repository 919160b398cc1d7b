// Starting other programs: the interactive shell of the D key and the
// external viewer. Programs are always started from an argument vector.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  // Runs $SHELL (else /bin/sh) interactively and waits for it.
  virtual int RunShell() = 0;
  // Runs argv[0] (a path) with its arguments and waits; -1 when it cannot start.
  virtual int RunProgram(const std::vector<std::string>& argv) = 0;
  // The full path of `name` found on PATH (or `name` itself when it holds a /).
  virtual std::optional<std::string> FindProgram(const std::string& name) = 0;
  // The value of an environment setting, if set.
  virtual std::optional<std::string> Setting(const std::string& name) = 0;
};
