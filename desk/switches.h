// The command-line switches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct StartupOptions {
  bool monochrome = false;
  bool noModem = false;
  bool snowCheck = false;
  std::int16_t irq = 0;
  std::int32_t modemSpeed = 300;
  bool switchGiven = false;
  bool speedGiven = false;
};

// Scans the command tail (leading blanks removed, letters upper-cased
// here); `detectedMonochrome` is the display's answer.
StartupOptions ScanSwitches(std::string_view tail, bool detectedMonochrome);

// True when the tail is not empty and holds no recognised switch.
bool WantsUsage(std::string_view tail, const StartupOptions& options);

// The three lines printed for a tail without any switch.
extern const char* const kUsageLines[3];
