/*
 * Checks the conversions between dates and day counts, month lengths and names, and clock texts
 * against fixed values and against the C++20 chrono calendar. The tests share no state. Day 0 is 1
 * January 1899, a Sunday, so a day number modulo 7 gives the weekday with Sunday as 0.
 */
#include "stored/date_arithmetic.h"

#include <gtest/gtest.h>

#include <chrono>

#include "stored/elapsed_time.h"

// The year 95 gives the same number as 1995, so a two-digit year counts from 1900.
TEST(DateArithmetic, KnownDayNumbers) {
  struct Case {
    int month, day, year;
    std::int32_t number;
  } cases[] = {{1, 1, 1899, 0},   {1, 1, 1900, 365},   {3, 1, 1995, 35122},
               {3, 1, 95, 35122}, {1, 1, 2000, 36889}, {12, 31, 1904, 2190}};
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.month, c.day, c.year), c.number)
        << c.month << "/" << c.day << "/" << c.year;
  }
  EXPECT_EQ(DayNumber(3, 1, 1995) % 7, 3);  // a Wednesday
  EXPECT_EQ(DayNumber(1, 1, 2000) % 7, 6);  // a Saturday
}

TEST(DateArithmetic, DayNumberToDateIsTheInverseAndMatchesTheCalendar) {
  using namespace std::chrono;
  const sys_days origin = year{1899} / January / 1;
  // Day 40,000 falls in 2008, so the walk crosses 1900, which has no 29 February, and 2000, which
  // has one.
  for (std::int32_t n = 0; n <= 40'000; ++n) {
    int m = 0, d = 0, y = 0;
    DayNumberToDate(m, d, y, n);
    ASSERT_EQ(DayNumber(m, d, y), n) << "day " << n;
    year_month_day expected{origin + days{n}};
    ASSERT_EQ(y, static_cast<int>(expected.year())) << "day " << n;
    ASSERT_EQ(m, static_cast<int>(static_cast<unsigned>(expected.month()))) << "day " << n;
    ASSERT_EQ(d, static_cast<int>(static_cast<unsigned>(expected.day()))) << "day " << n;
  }
}

TEST(DateArithmetic, MonthLengthsAndNames) {
  EXPECT_EQ(MonthLength(2, 1900), 28);
  EXPECT_EQ(MonthLength(2, 2000), 29);
  EXPECT_EQ(MonthLength(12, 2026), 31);
  EXPECT_EQ(MonthName(9), "September");
  EXPECT_EQ(MonthName(5), "May");
  // The ten marks show that only the first three characters are overwritten and the text keeps its
  // size.
  std::string text = "@@@@@@@@@@";
  int length = 0;
  MonthName(text, length, 5);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(text, "May@@@@@@@");
}

TEST(DateArithmetic, ClockTextsAndElapsedTime) {
  EXPECT_EQ(SecondsToClock(3725), "01:02:05");
  EXPECT_EQ(SecondsToClock(0), "00:00:00");
  EXPECT_EQ(ClockToSeconds("23:59:59"), 86399);
  EXPECT_EQ(ElapsedTime("10:00:00", "10:01:30"), "00:01:30");
  EXPECT_EQ(ElapsedTime("23:59:50", "00:00:20"), "00:00:30");  // across midnight
}
