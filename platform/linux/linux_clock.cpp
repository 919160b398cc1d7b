/*
 * Reads the system's realtime and monotonic clocks and turns them into text, seconds or
 * milliseconds. Each local-time method takes its own snapshot through Now, so a date and a time
 * asked for separately can fall on either side of midnight.
 */
#include "platform/linux/linux_clock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

struct LocalNow {
  std::tm tm{};
  long nanoseconds = 0;
};

LocalNow Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalNow now;
  localtime_r(&ts.tv_sec, &now.tm);
  now.nanoseconds = ts.tv_nsec;
  return now;
}
}  // namespace

std::string LinuxClock::DateText() {
  const std::tm tm = Now().tm;
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  return text;
}

std::string LinuxClock::TimeText() {
  const std::tm tm = Now().tm;
  char text[40];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

double LinuxClock::SecondsSinceMidnight() {
  const LocalNow now = Now();
  const long whole = now.tm.tm_hour * 3600L + now.tm.tm_min * 60L + now.tm.tm_sec;
  // Fractions are cut, not rounded: 01:00:02 with 345,678,901 ns gives 360200 + 34 = 360234, so
  // 3602.34.
  const long hundredths = now.nanoseconds / 10'000'000L;
  return static_cast<double>(whole * 100 + hundredths) / 100.0;
}

std::int64_t LinuxClock::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void LinuxClock::SleepMs(int ms) {
  if (ms <= 0) return;
  // 1500 ms splits into 1 s and 500,000,000 ns, as nanosleep refuses a nanosecond field of a full
  // second.
  timespec left{ms / 1000, (ms % 1000) * 1'000'000L};
  // A signal (a resize, the clock of a child) must not cut a pause short.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}
