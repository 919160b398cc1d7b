#include "platform/linux/linux_random.h"

double LinuxRandom::NextUnit() {
  // 53 random bits over 2^53: always below 1, which a uniform real
  // distribution does not promise after rounding.
  const std::uint64_t high = engine_() >> 5;
  const std::uint64_t low = engine_() >> 6;
  return static_cast<double>((high << 26) | low) / 9007199254740992.0;
}
