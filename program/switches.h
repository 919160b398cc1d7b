// The command-line switches.
#pragma once

#include <string_view>

#include "desk/options.h"

// Scans the command tail (leading blanks removed, letters upper-cased
// here); `detectedMonochrome` is the display's answer.
StartupOptions ScanSwitches(std::string_view tail, bool detectedMonochrome);

// True when the tail is not empty and holds no recognised switch.
bool WantsUsage(std::string_view tail, const StartupOptions& options);

// The three lines printed for a tail without any switch.
extern const char* const kUsageLines[3];
