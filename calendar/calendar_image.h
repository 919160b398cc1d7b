// The month calendar drawn into an 80-column cell image (DCAL): a box with
// the month's title, the weekday names, a grid of six weeks and 42 day cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

// 2011 cells read as an 80-column screen: cell (row - 1) x 80 + (column - 1).
using CalendarImage = std::vector<Cell>;
inline constexpr int kCalendarImageCells = 2011;

CalendarImage MakeCalendarImage();

// The image cell at a one-based row and column.
const Cell& ImageCell(const CalendarImage& image, int row, int column);

// Draws the month of `dateText` (month-day-year; the month from its leading
// digits, the year from its 7th character on, plus 1900 below 100). A text
// shorter than 8 characters, or one naming no month 1-12 of a year 1900-9999,
// draws the month of `systemDate` instead. Today, the day of `systemDate`,
// gets its own colour when the month and year are the system date's.
void DrawMonth(CalendarImage& image, std::string_view dateText, std::string_view systemDate);
