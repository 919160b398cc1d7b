/*
 * Draws one month as coloured text cells into an image the caller owns and may reuse. DrawMonth
 * reads both dates, settles which month to show, then paints the box, title, weekday names, grid
 * and day numbers in that order, because later steps overwrite blanks left by earlier ones. No
 * state is kept between calls. The calendar screen reads the title and digits back from fixed rows
 * and columns, so a change of layout must be made there too.
 */
#include "calendar/calendar_image.h"

#include <cstdint>
#include <string>

#include "codes/pc_colours.h"
#include "stored/date_arithmetic.h"
#include "toolkit/console_services.h"

namespace {
constexpr int kLeft = 43;    // the box's left edge
constexpr int kInside = 44;  // first column inside the box
// Seven day cells of 4 and the six joints between them: 7 x 4 + 6 = 34.
constexpr int kInsideWidth = 34;
constexpr int kFirstWeekRow = 10;
constexpr int kDayCells = 42;

struct MonthColours {
  std::uint8_t box, grid, title, weekdayNames, neighbour, weekday, weekend, today;
};

// The values follow the field order of MonthColours; reordering those fields would swap colours
// without a compile error.
MonthColours Colours() {
  return {ColourAttr(kMagenta, kBlack),     ColourAttr(kMagenta, kBlue),
          ColourAttr(kLightCyan, kMagenta), ColourAttr(kBlue, kLightGrey),
          ColourAttr(kMagenta, kBlue),      ColourAttr(kWhite, kBlue),
          ColourAttr(kLightGrey, kBlue),    ColourAttr(kYellow, kBlue)};
}

std::string Repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

// Four cells of `fill` then `joint`, six times, then four more of `fill`.
std::string GridRow(char fill, char joint) {
  std::string row;
  for (int i = 0; i < 6; ++i) row += Repeat(fill, 4) + joint;
  return row + Repeat(fill, 4);
}

void Put(CalendarImage& image, int row, int column, const std::string& text, std::uint8_t attr) {
  PutCells(image, 0, text, row, column, attr);
}

// The value of the leading digits after any blanks; 0 when there are none.
int LeadingNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  int value = 0;
  // No more digits are taken once value reaches 100000, so a long run of them cannot overflow the
  // int.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000; ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}

struct MonthYear {
  int month = 0, year = 0;
};

MonthYear ParseDate(std::string_view text) {
  MonthYear date;
  // Too short a text keeps month 0 and year 0, which Drawable refuses.
  if (text.size() < 8) return date;
  date.month = LeadingNumber(text);
  date.year = LeadingNumber(text.substr(6));
  if (date.year < 100) date.year += 1900;
  return date;
}

bool Drawable(const MonthYear& date) {
  return date.month >= 1 && date.month <= 12 && date.year >= 1900 && date.year <= 9999;
}

void DrawBox(CalendarImage& image, std::uint8_t attr) {
  const std::string lines = Repeat('\xC4', kInsideWidth);
  Put(image, 5, kLeft, "\xDA" + lines + "\xBF", attr);
  Put(image, 8, kLeft, "\xC3" + lines + "\xB4", attr);
  Put(image, 22, kLeft, "\xC0" + lines + "\xD9", attr);
  const std::string side = "\xB3" + Repeat(' ', kInsideWidth) + "\xB3";
  for (int row : {6, 7}) Put(image, row, kLeft, side, attr);
  for (int row = 9; row <= 21; ++row) Put(image, row, kLeft, side, attr);
}

void DrawTitle(CalendarImage& image, const MonthYear& date, std::uint8_t attr) {
  std::string name = MonthName(date.month);
  int length = static_cast<int>(name.size());
  std::string title = Repeat(' ', kInsideWidth);
  std::string text = name + " " + std::to_string(date.year);
  // Centres the title: for January, length 7, 17 - 13 / 2 - 1 = 10 blanks come before "January
  // 1995". It replaces as many blanks as it has characters, so the row stays 34 wide.
  title.replace(static_cast<std::size_t>(17 - (length + 6) / 2 - 1), text.size(), text);
  Put(image, 6, kInside, title, attr);
}

void DrawGrid(CalendarImage& image, std::uint8_t attr) {
  Put(image, 9, kInside, GridRow('\xC4', '\xC2'), attr);
  for (int row = 10; row <= 20; row += 2) Put(image, row, kInside, GridRow(' ', '\xB3'), attr);
  for (int row = 11; row <= 19; row += 2) Put(image, row, kInside, GridRow('\xC4', '\xC5'), attr);
  Put(image, 21, kInside, GridRow('\xC4', '\xC1'), attr);
}

// The day number right-aligned in three cells, then a blank.
std::string DayText(int day) {
  std::string number = std::to_string(day);
  // The calendar screen reads two characters from the second cell on, so the digits must end in
  // the third.
  return Repeat(' ', 3 - static_cast<int>(number.size())) + number + " ";
}

void DrawDays(CalendarImage& image, const MonthYear& date, int today, const MonthColours& colours) {
  std::int32_t first = DayNumber(date.month, 1, date.year);
  std::int32_t next =
      date.month == 12 ? DayNumber(1, 1, date.year + 1) : DayNumber(date.month + 1, 1, date.year);
  int length = static_cast<int>(next - first);
  // The remainder is 0 for a Sunday, so it counts the cells before the 1st.
  int leading = static_cast<int>(first % 7);
  int previousMonth = 0, previousLength = 0, previousYear = 0;
  // The day before the 1st is the previous month's last, so its day of the month is that month's
  // length.
  DayNumberToDate(previousMonth, previousLength, previousYear, first - 1);

  for (int cell = 0; cell < kDayCells; ++cell) {
    int weekday = cell % 7;
    // With 3 leading cells, a previous month of 31 days and a length of 30, cell 0 gives -2 and
    // shows 29, cell 3 shows 1, and cell 33 gives 31 and shows 1 again.
    int day = cell - leading + 1;
    std::uint8_t attr = colours.neighbour;
    if (day < 1) {
      day += previousLength;
    } else if (day > length) {
      day -= length;
    } else if (day == today) {
      attr = colours.today;
    } else {
      attr = weekday == 0 || weekday == 6 ? colours.weekend : colours.weekday;
    }
    Put(image, kFirstWeekRow + 2 * (cell / 7), kInside + 5 * weekday, DayText(day), attr);
  }
}
}  // namespace

CalendarImage MakeCalendarImage() {
  return CalendarImage(kCalendarImageCells, Cell{0, 0});
}

const Cell& ImageCell(const CalendarImage& image, int row, int column) {
  return image.at(static_cast<std::size_t>((row - 1) * 80 + (column - 1)));
}

void DrawMonth(CalendarImage& image, std::string_view dateText, std::string_view systemDate) {
  MonthYear date = ParseDate(dateText);
  MonthYear now = ParseDate(systemDate);
  if (!Drawable(date)) date = now;
  if (!Drawable(date)) return;  // no usable date at all: leave the image as it was
  // 0 matches no day of the month, so nothing is highlighted in other months. A match means the
  // system date was drawable, hence long enough for substr(3).
  int today =
      date.month == now.month && date.year == now.year ? LeadingNumber(systemDate.substr(3)) : 0;

  MonthColours colours = Colours();
  DrawBox(image, colours.box);
  DrawTitle(image, date, colours.title);
  Put(image, 7, kInside, " Su   Mo   Tu   We   Th   Fr   Sa ", colours.weekdayNames);
  DrawGrid(image, colours.grid);
  DrawDays(image, date, today, colours);
}
