// What the command line's switches set for the run.
#pragma once

#include <cstdint>

struct StartupOptions {
  bool monochrome = false;
  bool noModem = false;
  bool snowCheck = false;
  std::int16_t irq = 0;
  std::int32_t modemSpeed = 300;
  bool switchGiven = false;
  bool speedGiven = false;
};
