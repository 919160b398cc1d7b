// The system clock: local time for the texts, the monotonic clock for pauses.
#pragma once

#include "platform/clock.h"

class LinuxClock : public Clock {
 public:
  std::string DateText() override;
  std::string TimeText() override;
  double SecondsSinceMidnight() override;
  std::int64_t MonotonicMs() override;
  void SleepMs(int ms) override;
};
