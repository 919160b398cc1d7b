/*
 * Subtracts clock times in seconds, wrapping once past midnight, so a call must last under a day.
 */
#include "stored/elapsed_time.h"

#include "stored/date_arithmetic.h"

std::string ElapsedTime(const std::string& start, const std::string& now) {
  std::int32_t difference = ClockToSeconds(now) - ClockToSeconds(start);
  if (difference < 0) difference += 86'400;  // the call passed midnight
  return SecondsToClock(difference);
}
