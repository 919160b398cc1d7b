/*
 * Converts between dates and day counts by stepping through whole years from 1899, and between
 * seconds and clock texts. Month lengths and names are read out of packed strings.
 */
#include "stored/date_arithmetic.h"

namespace {
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// The closing X's are one-letter names for the numbers 13 to 16 that MonthName's mask lets
// through.
constexpr const char* kMonthNameTable =
    "JanuaryFebruaryMarchAprilMayJuneJulyAugustSeptemberOctoberNovemberDecemberXXXXX";

int DaysInYear(int year) {
  return IsLeapYear(year) ? 366 : 365;
}
// Tests the ASCII bit that lower-case letters have set. A terminating zero passes too, so callers
// check for the end first.
bool IsCapital(char c) {
  return (static_cast<unsigned char>(c) & 32) == 0;
}
}  // namespace

const char* const kMonthLengths[2] = {"303232332323", "313232332323"};

bool IsLeapYear(int year) {
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

// 1 March 1900 gives 59 + 0, no leap day, plus 365 for 1899: 424.
std::int32_t DayNumber(int month, int day, int year) {
  int m = month & 15;
  int d = (day - 1) & 31;
  int y = year < 100 ? year + 1900 : year;
  std::int32_t n = (m >= 1 && m <= 12 ? kDaysBeforeMonth[m - 1] : 0) + d;
  if (IsLeapYear(y) && m > 2) ++n;
  for (int each = y - 1; each >= 1899; --each) n += DaysInYear(each);
  return n;
}

int MonthLength(int month, int year) {
  // The digit's character code less 20 is the length: '3' is 51 and gives 31, '0' is 48 and gives
  // 28.
  return kMonthLengths[IsLeapYear(year) ? 1 : 0][month - 1] - 20;
}

void DayNumberToDate(int& month, int& day, int& year, std::int32_t dayNumber) {
  std::int32_t n = dayNumber;
  int y = 1899;
  // On a leap year's last day n is 365, and taking off 366 leaves -1 with y already a year ahead.
  while (n >= 365) {
    n -= DaysInYear(y);
    ++y;
  }
  if (n < 0) {  // only 31 December of a leap year gets here
    month = 12;
    day = 31;
    year = y - 1;
    return;
  }
  ++n;
  int m = 1;
  while (MonthLength(m, y) < n) n -= MonthLength(m++, y);
  month = m;
  day = static_cast<int>(n);
  year = y;
}

void MonthName(std::string& text, int& length, int month) {
  // Brings any month into 1 to 16; month 0 becomes 16 and gives "X".
  int k = ((month - 1) & 15) + 1;
  const char* p = kMonthNameTable;
  // Walk to the k-th capital letter; the name runs up to the next one.
  for (int seen = 0; *p; ++p) {
    if (IsCapital(*p) && ++seen == k) break;
  }
  const char* end = p + 1;
  while (*end && !IsCapital(*end)) ++end;
  length = static_cast<int>(end - p);
  if (text.size() < static_cast<std::size_t>(length)) text.resize(length, ' ');
  text.replace(0, length, p, length);
}

std::string MonthName(int month) {
  std::string text(9, ' ');
  int length = 0;
  MonthName(text, length, month);
  return text.substr(0, length);
}

// Hours keep their last two digits, so 360000 seconds gives "00:00:00".
std::string SecondsToClock(std::int32_t seconds) {
  std::string clock = "##:##:##";
  int fields[3] = {seconds / 3600, seconds % 3600 / 60, seconds % 60};
  for (int i = 0; i < 3; ++i) {
    clock[i * 3] = static_cast<char>('0' + fields[i] / 10 % 10);
    clock[i * 3 + 1] = static_cast<char>('0' + fields[i] % 10);
  }
  return clock;
}

// The separators are not looked at, and a field the text is too short for counts as 0: "12:30"
// gives 45000.
std::int32_t ClockToSeconds(const std::string& clock) {
  auto pair = [&](std::size_t at) {
    if (clock.size() < at + 2) return 0;
    return (clock[at] - '0') * 10 + (clock[at + 1] - '0');
  };
  return pair(0) * 3600 + pair(3) * 60 + pair(6);
}
