// Day numbers (day 0 is Sunday 1 January 1899), month names and lengths,
// the leap-year rule, and clock texts "HH:MM:SS".
#pragma once

#include <cstdint>
#include <string>

bool IsLeapYear(int year);
// A year below 100 means 1900 plus that year.
std::int32_t DayNumber(int month, int day, int year);
void DayNumberToDate(int& month, int& day, int& year, std::int32_t dayNumber);
// "303232332323" for common years, "313232332323" for leap years.
extern const char* const kMonthLengths[2];
int MonthLength(int month, int year);
// Writes the month's name over the start of `text` (at least 9 characters)
// and gives its length.
void MonthName(std::string& text, int& length, int month);
std::string MonthName(int month);
std::string SecondsToClock(std::int32_t seconds);
std::int32_t ClockToSeconds(const std::string& clock);
