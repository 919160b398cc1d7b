// Other programs on Linux: the user's shell for the D key and the viewer,
// each started from an argument vector with fork and exec and waited for.
#pragma once

#include "platform/command_interpreter.h"

class LinuxCommandInterpreter : public CommandInterpreter {
 public:
  int RunShell() override;
  int RunProgram(const std::vector<std::string>& argv) override;
  std::optional<std::string> FindProgram(const std::string& name) override;
  std::optional<std::string> Setting(const std::string& name) override;
};
