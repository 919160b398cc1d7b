// Local time of day and date, and a monotonic clock for pauses. The tests
// use a fake whose time moves only when told to (or when slept on).
#pragma once

#include <cstdint>
#include <string>

class Clock {
 public:
  virtual ~Clock() = default;
  // "MM-DD-YYYY".
  virtual std::string DateText() = 0;
  // "HH:MM:SS", hours 00-23.
  virtual std::string TimeText() = 0;
  // Seconds since local midnight, with hundredths.
  virtual double SecondsSinceMidnight() = 0;
  // Milliseconds on a clock that never goes back.
  virtual std::int64_t MonotonicMs() = 0;
  virtual void SleepMs(int ms) = 0;
};
