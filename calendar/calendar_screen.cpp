#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "calendar/calendar_image.h"
#include "calendar/screens.h"
#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "stored/date_arithmetic.h"
#include "toolkit/console_services.h"

namespace {
constexpr int kFirstYear = 1900, kLastYear = 9999;

// Seven groups of four lines between `left` and `right`, joined by `joint`.
std::string BorderRow(char left, char joint, char right) {
  std::string row(1, left);
  for (int i = 0; i < 7; ++i) row += std::string(4, '\xC4') + (i < 6 ? joint : right);
  return row;
}

constexpr ColouredText kScreenTable[] = {
    {kYellow, 4, 4, "SU   MO   TU   WE   TH   FR   SA"},
    {kLightCyan, 19, 1, "+"},
    {kWhite, 19, 3, "- Next Month"},
    {kLightCyan, 19, 20, "Page Up"},
    {kWhite, 19, 28, "- Next Year"},
    {kLightCyan, 20, 1, "-"},
    {kWhite, 20, 3, "- Last Month"},
    {kLightCyan, 20, 18, "Page Down"},
    {kWhite, 20, 28, "- Last Year"},
};

// The two-letter piece that finds each month's name in the title.
constexpr const char* kNamePieces[12] = {"nu", "br", "rc", "ri", "ay", "ne",
                                         "ly", "gu", "pt", "to", "ve", "ce"};

void DrawWindowGrid(Desk& desk) {
  std::string weekRow = "\xB3";
  for (int i = 0; i < 7; ++i) weekRow += "    \xB3";
  std::string between = BorderRow('\xC3', '\xC5', '\xB4');
  for (int row = 6; row <= 16; row += 2) PrintAt(desk, kPopup, row, 2, kYellow, kBlack, weekRow);
  for (int row = 7; row <= 15; row += 2) PrintAt(desk, kPopup, row, 2, kYellow, kBlack, between);
}

void DrawScreenTable(Desk& desk) {
  PrintAt(desk, kPopup, 5, 1, kYellow, kBlack, " " + BorderRow('\xDA', '\xC2', '\xBF'));
  PrintAt(desk, kPopup, 17, 1, kYellow, kBlack, " " + BorderRow('\xC0', '\xC1', '\xD9'));
  PrintTexts(desk, kPopup, kScreenTable);
}

void OpenCalendarWindow(Desk& desk) {
  OpenPopup(desk, kPopup, 2, 41, 20, 38, kWhite, kWhite);
  desk.wm.WRefresh();
  desk.wm.WFrame(kPopup, kPopupFrame, kWhite, kBlack);
  desk.wm.WColor(kPopup, kYellow, kBlack);
  DrawWindowGrid(desk);
  DrawScreenTable(desk);
}

std::string ImageText(const CalendarImage& image, int row, int column, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c)
    text += static_cast<char>(ImageCell(image, row, c).ch);
  return text;
}

// The image's title with a comma after the month name, which moves one
// place to the left to make room: "January 1995" becomes "January, 1995".
std::string WindowTitle(const CalendarImage& image) {
  std::string title = ImageText(image, 6, 44, 30);
  for (int month = 1; month <= 12; ++month) {
    std::size_t piece = title.find(kNamePieces[month - 1]);
    if (piece == std::string::npos) continue;
    std::string name = MonthName(month);
    std::size_t start = piece - name.find(kNamePieces[month - 1]);
    if (start == 0) break;  // no room to its left; the title stays as drawn
    title.replace(start - 1, name.size() + 1, name + ",");
    break;
  }
  return title;
}

struct Shown {
  int month = 1, year = kFirstYear;
};

int LeadingValue(const std::string& text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

void PrintDays(Desk& desk, const CalendarImage& image, const Shown& shown,
               const std::string& systemDate) {
  bool currentMonth = shown.month == LeadingValue(systemDate) && systemDate.size() >= 10 &&
                      shown.year == LeadingValue(systemDate.substr(6));
  int todayCell = -1;
  if (currentMonth) {
    int leading = static_cast<int>(DayNumber(shown.month, 1, shown.year) % 7);
    todayCell = leading + LeadingValue(systemDate.substr(3)) - 1;
  }
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 7; ++c) {
      std::string digits = ImageText(image, 10 + 2 * r, 45 + 5 * c, 2);
      bool today = r * 7 + c == todayCell;
      PrintAt(desk, kPopup, 6 + 2 * r, 4 + 5 * c, today ? 31 : 15, today ? 1 : 0, digits);
    }
  }
}

std::string DateTextOf(const Shown& shown) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-01-%04d", shown.month, shown.year);
  return text;
}

// The month and year of a date text "MM-DD-YYYY".
Shown ShownOf(const std::string& dateText) {
  Shown shown;
  shown.month = std::clamp(LeadingValue(dateText), 1, 12);
  if (dateText.size() > 6)
    shown.year = std::clamp(LeadingValue(dateText.substr(6)), kFirstYear, kLastYear);
  return shown;
}

// Draws the month and copies its title and day numbers into the window.
// The clock event would write row 25 in the middle of that, so it waits.
void ShowMonth(Desk& desk, CalendarImage& image, const std::string& dateText, const Shown& shown) {
  bool clockWasEnabled = desk.clockEnabled;
  desk.clockEnabled = false;
  std::string systemDate = desk.services.clock.DateText();
  DrawMonth(image, dateText, systemDate);
  PlaceWindow(desk, kPopup, kYellow, desk.popup.placement.row, desk.popup.placement.column);
  PrintAt(desk, kPopup, 1, 5, kWhite, kBlack, WindowTitle(image));
  PrintDays(desk, image, shown, systemDate);
  desk.wm.WRefresh();
  desk.clockEnabled = clockWasEnabled;
}

// A month step wraps into the next or the previous year. A step past the
// years the day numbers reach leaves the month as it is: wrapping the
// month alone would show December 1900 one step "before" January 1900.
Shown Step(Shown shown, int months, int years) {
  Shown next = shown;
  next.month += months;
  next.year += years;
  if (next.month <= 0) {
    next.month = 12;
    --next.year;
  } else if (next.month > 12) {
    next.month = 1;
    ++next.year;
  }
  if (next.year < kFirstYear || next.year > kLastYear) return shown;
  return next;
}

struct StepKey {
  char key;
  int months, years;
};
constexpr StepKey kStepKeys[] = {{'+', 1, 0}, {'=', 1, 0}, {'-', -1, 0}, {'_', -1, 0}};
}  // namespace

Next CalendarScreen(Desk& desk) {
  OpenCalendarWindow(desk);
  CalendarImage image = MakeCalendarImage();
  // The first month is the system date's; after a step the 1st of the month.
  std::string dateText = desk.services.clock.DateText();
  Shown shown = ShownOf(dateText);
  ShowMonth(desk, image, dateText, shown);
  desk.popup.movableBounds = {2, 41, 2, 4};

  while (true) {
    KeyCode key = PollKey(desk);
    if (key.empty()) continue;
    HelpAnswer help = AnswerHelp(desk, "Z - Zip");
    if (help.next) return *help.next;
    int scanCode = ScanCodeOf(key);
    std::optional<Shown> next;
    if (key == OrdinaryKey(key::kEsc)) return ReturnToMain(desk);
    if (scanCode == scan::kPgUp) {
      next = Step(shown, 0, 1);
    } else if (scanCode == scan::kPgDn) {
      next = Step(shown, 0, -1);
    } else if (scanCode >= 0) {
      MovePopup(desk, scanCode);
    } else {
      for (const StepKey& step : kStepKeys)
        if (key.size() == 1 && key[0] == step.key) next = Step(shown, step.months, step.years);
    }
    if (next) {
      shown = *next;
      dateText = DateTextOf(shown);
      ShowMonth(desk, image, dateText, shown);
    }
  }
}
