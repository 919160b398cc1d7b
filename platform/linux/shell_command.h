// What the shell makes of a command line that the desk hands it (a COMn
// set to |command, a |command printer).
#pragma once

#include <sys/wait.h>

#include <sstream>
#include <string>

// The program a command line runs: its first word after any settings
// (NAME=value) and an exec.
inline std::string ProgramOfCommand(const std::string& command) {
  std::istringstream words(command);
  std::string word;
  while (words >> word)
    if (word != "exec" && word.find('=') == std::string::npos) return word;
  return command;
}

// Why the shell ended with `status`, where it said so itself: 127 and 126
// are its answers for a program it cannot find or cannot run. Else empty.
inline std::string ShellFailure(const std::string& command, int status) {
  if (!WIFEXITED(status)) return {};
  if (WEXITSTATUS(status) == 127) return "not found: " + ProgramOfCommand(command);
  if (WEXITSTATUS(status) == 126) return "cannot run: " + ProgramOfCommand(command);
  return {};
}
