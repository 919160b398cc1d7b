// The command-line switches.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "desk/options.h"

// Scans the command tail (leading blanks removed, letters upper-cased
// here); `detectedMonochrome` is the display's answer.
StartupOptions ScanSwitches(std::string_view tail, bool detectedMonochrome);

// True when the tail is not empty and holds no recognised switch.
bool WantsUsage(std::string_view tail, const StartupOptions& options);

// The three lines printed for a tail without any switch.
extern const char* const kUsageLines[3];
// What --help prints after them.
extern const char* const kHelpLines[2];

// What rdk14's command line asks for. An argument that names an existing
// folder is the desk's folder and is not read for switches; --help, -h and
// --version are words of their own; a tel: URI, or --dial and the number
// after it (or --dial=NUMBER), is the number to dial at start; the other
// arguments, joined by blanks, are the command tail the switches are read
// from.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kMistake } action = Action::kRun;
  std::string tail;
  std::filesystem::path folder = ".";
  std::string dial;     // the tel: URI or the number as given; empty for none
  std::string mistake;  // kMistake: what is wrong, in a sentence for the user
};

CommandLine ReadCommandLine(const std::vector<std::string>& args);
