// Date arithmetic for any month, day and year the desk's 16-bit numbers
// can hold, and any day number. A day number turned into a date and back
// is the same day; a real date turned into its day number and back is the
// same date; clock texts within a hundred hours read back to their seconds.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "stored/date_arithmetic.h"

namespace {

// The day number of 31 December 32767, the last date a 16-bit year holds.
std::int32_t LastDay() {
  static const std::int32_t last = DayNumber(12, 31, 32767);
  return last;
}

void CheckDayNumber(std::int32_t n) {
  int month = 0, day = 0, year = 0;
  DayNumberToDate(month, day, year, n);
  FUZZ_CHECK(month >= 1 && month <= 12, "month out of 1-12");
  FUZZ_CHECK(day >= 1 && day <= MonthLength(month, year), "day out of its month");
  if (n >= 0 && n <= LastDay()) {
    FUZZ_CHECK(year >= 1899, "a day from 1899 on gave an earlier year");
    FUZZ_CHECK(DayNumber(month, day, year) == n, "day number to date and back: another day");
  }
}

void CheckDate(int month, int day, int year) {
  const std::int32_t n = DayNumber(month, day, year);
  const int fullYear = year < 100 ? year + 1900 : year;
  const bool real = month >= 1 && month <= 12 && day >= 1 && fullYear >= 1899 &&
                    day <= MonthLength(month, fullYear);
  if (!real) return;
  int m = 0, d = 0, y = 0;
  DayNumberToDate(m, d, y, n);
  FUZZ_CHECK(m == month && d == day && y == fullYear, "date to day number and back: another date");
  if (n > 0) {
    int pm = 0, pd = 0, py = 0;
    DayNumberToDate(pm, pd, py, n - 1);
    const bool sameMonth = d > 1 && pd == d - 1 && pm == m && py == y;
    const bool monthBefore = d == 1 && pd == MonthLength(pm, py) &&
                             ((pm + 1 == m && py == y) || (pm == 12 && m == 1 && py + 1 == y));
    const bool follows = sameMonth || monthBefore;
    FUZZ_CHECK(follows, "the day before is not the day before");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int month = in.ConsumeIntegral<std::int16_t>();
  const int day = in.ConsumeIntegral<std::int16_t>();
  const int year = in.ConsumeIntegral<std::int16_t>();
  CheckDate(month, day, year);
  CheckDayNumber(in.ConsumeIntegralInRange<std::int32_t>(-1000, LastDay() + 1000));

  MonthName(month);
  const std::int32_t seconds = in.ConsumeIntegralInRange<std::int32_t>(0, 359'999);
  FUZZ_CHECK(ClockToSeconds(SecondsToClock(seconds)) == seconds, "clock text and back");
  ClockToSeconds(in.ConsumeRemainingBytesAsString());
  return 0;
}
