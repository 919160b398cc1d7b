/*
 * Checks two drawings of a month: the picture that DrawMonth puts into a CalendarImage, and the
 * window that CalendarScreen runs on the fake console. Both are compared with ReferenceGrid, which
 * gets its days from std::chrono. The image tests pass the month and the system date as text. The
 * window tests set the fake clock, queue keys, run until the keys are used up and read the window
 * where it then stands. Both drawings show 42 days in six rows of seven, but at different places
 * and in different colours.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "calendar/calendar_image.h"
#include "calendar/screens.h"
#include "codes/cp437.h"
#include "codes/scan_codes.h"
#include "fakes/desk_fixture.h"
#include "fakes/screen_text.h"
#include "toolkit/console_services.h"

namespace {
namespace chr = std::chrono;

// The 42 days a month's grid shows, Sunday first, worked out independently
// of the program's own day numbers.
struct GridDay {
  int day;
  bool ownMonth;
  unsigned weekday;  // 0 Sunday
};

// Expects a month from 1 to 12. The neighbouring months fill the cells before the 1st and after
// the last day.
std::vector<GridDay> ReferenceGrid(int month, int year) {
  chr::year_month_day first{chr::year{year}, chr::month{static_cast<unsigned>(month)}, chr::day{1}};
  chr::sys_days firstDay{first};
  // Sunday counts as 0, so this is also the number of cells before the 1st. December 2026 begins
  // on a Tuesday, which gives 2.
  unsigned leading = chr::weekday{firstDay}.c_encoding();
  std::vector<GridDay> grid;
  for (int cell = 0; cell < 42; ++cell) {
    // The cast keeps the subtraction signed, as the cells before the 1st need negative offsets.
    // For December 2026 cell 0 is two days before the 1st, 29 November.
    chr::sys_days d = firstDay + chr::days{cell - static_cast<int>(leading)};
    chr::year_month_day ymd{d};
    // A chrono day converts to unsigned only, and explicitly, hence the two casts.
    grid.push_back({static_cast<int>(static_cast<unsigned>(ymd.day())),
                    ymd.month() == first.month() && ymd.year() == first.year(),
                    chr::weekday{d}.c_encoding()});
  }
  return grid;
}

// Returns the raw code page 437 bytes without their colours; they need converting before they can
// be compared with UTF-8 text.
std::string ImageText(const CalendarImage& image, int row, int column, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c)
    text += static_cast<char>(ImageCell(image, row, c).ch);
  return text;
}

// Builds the MM-DD-YYYY form DrawMonth takes, zeros included: 2, 1, 1900 becomes "02-01-1900".
std::string DateText(int month, int day, int year) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
  return text;
}

// The colours of the image. The window marks today differently, with the blinking ColourAttr(31,
// 1).
const std::uint8_t kNeighbour = ColourAttr(5, 1), kWeekday = ColourAttr(15, 1),
                   kWeekend = ColourAttr(7, 1), kToday = ColourAttr(14, 1);
}  // namespace

TEST(CalendarImageTest, MonthsMatchAnIndependentCalendar) {
  struct Case {
    int month, year;
  };
  // February is tested with and without a leap day: 1900 and 2100 have 28 days, 2000 has 29.
  // February 2015 starts on a Sunday and fills exactly four rows, which leaves two rows to March.
  // January 1900 and December 9999 are the ends of the range the window allows.
  const Case cases[] = {{1, 1900}, {2, 1900},  {12, 1900}, {2, 1996}, {2, 2000},  {3, 1995},
                        {9, 1995}, {12, 1999}, {2, 2015},  {8, 2021}, {12, 2026}, {1, 2027},
                        {2, 2100}, {7, 4321},  {1, 9999},  {12, 9999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(DateText(c.month, 1, c.year));
    CalendarImage image = MakeCalendarImage();
    // A system date in another year: no cell is today.
    DrawMonth(image, DateText(c.month, 1, c.year), "06-15-1950");
    std::vector<GridDay> expected = ReferenceGrid(c.month, c.year);
    for (int cell = 0; cell < 42; ++cell) {
      // Days are two rows and five columns apart because of the lines between them. Cell 0 is at
      // row 10, column 44, and cell 41 at row 20, column 74.
      int row = 10 + 2 * (cell / 7), column = 44 + 5 * (cell % 7);
      const GridDay& want = expected[static_cast<std::size_t>(cell)];
      char number[8];
      // Three places and a blank fill the four columns between two lines, so the 1st is expected
      // as "  1 ".
      std::snprintf(number, sizeof number, "%3d ", want.day);
      ASSERT_EQ(ImageText(image, row, column, 4), number) << "cell " << cell;
      // The neighbouring month is tested first, so its Saturdays and Sundays get kNeighbour and
      // not kWeekend.
      std::uint8_t attr = !want.ownMonth                           ? kNeighbour
                          : want.weekday == 0 || want.weekday == 6 ? kWeekend
                                                                   : kWeekday;
      // The colour must cover the blanks around the number too.
      for (int i = 0; i < 4; ++i)
        ASSERT_EQ(ImageCell(image, row, column + i).attr, attr) << "cell " << cell;
    }
  }
}

TEST(CalendarImageTest, DrawsBoxTitleNamesAndGrid) {
  CalendarImage image = MakeCalendarImage();
  // Stops here on a wrong size, before any cell is read.
  ASSERT_EQ(image.size(), 2011u);
  DrawMonth(image, "01-01-1995", "01-01-1995");
  // Rows 5-22, columns 43-78. January 1995 begins on a Sunday: the first
  // row starts with the 1st.
  std::string picture;
  // Converts the 18 rows to UTF-8, so a failure shows a readable picture.
  for (int row = 5; row <= 22; ++row)
    picture += Cp437GlyphsToUtf8(ImageText(image, row, 43, 36)) + "\n";
  EXPECT_EQ(picture,
            "┌──────────────────────────────────┐\n"
            "│          January 1995            │\n"
            "│ Su   Mo   Tu   We   Th   Fr   Sa │\n"
            "├──────────────────────────────────┤\n"
            "│────┬────┬────┬────┬────┬────┬────│\n"
            "│  1 │  2 │  3 │  4 │  5 │  6 │  7 │\n"
            "│────┼────┼────┼────┼────┼────┼────│\n"
            "│  8 │  9 │ 10 │ 11 │ 12 │ 13 │ 14 │\n"
            "│────┼────┼────┼────┼────┼────┼────│\n"
            "│ 15 │ 16 │ 17 │ 18 │ 19 │ 20 │ 21 │\n"
            "│────┼────┼────┼────┼────┼────┼────│\n"
            "│ 22 │ 23 │ 24 │ 25 │ 26 │ 27 │ 28 │\n"
            "│────┼────┼────┼────┼────┼────┼────│\n"
            "│ 29 │ 30 │ 31 │  1 │  2 │  3 │  4 │\n"
            "│────┼────┼────┼────┼────┼────┼────│\n"
            "│  5 │  6 │  7 │  8 │  9 │ 10 │ 11 │\n"
            "│────┴────┴────┴────┴────┴────┴────│\n"
            "└──────────────────────────────────┘\n");
  // One sample each from the frame, the title, the day names, the rule beneath them and the line
  // after the first day, which is in column 44 + 4 = 48.
  EXPECT_EQ(ImageCell(image, 5, 43).attr, ColourAttr(5, 0));
  EXPECT_EQ(ImageCell(image, 6, 44).attr, ColourAttr(11, 5));
  EXPECT_EQ(ImageCell(image, 7, 44).attr, ColourAttr(1, 7));
  EXPECT_EQ(ImageCell(image, 9, 44).attr, ColourAttr(5, 1));
  EXPECT_EQ(ImageCell(image, 10, 48).attr, ColourAttr(5, 1));
}

TEST(CalendarImageTest, TodayOnlyInItsOwnCell) {
  // December 2026 starts on a Tuesday and its last row shows 2 January again.
  CalendarImage image = MakeCalendarImage();
  DrawMonth(image, "12-01-2026", "12-02-2026");
  int marked = 0;
  for (int cell = 0; cell < 42; ++cell) {
    int row = 10 + 2 * (cell / 7), column = 44 + 5 * (cell % 7);
    // The first column of a cell is enough here. The other 2, for January, falls in cell 34, at
    // row 18 and column 74, and would make the count 2.
    if (ImageCell(image, row, column).attr == kToday) ++marked;
  }
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(ImageText(image, 10, 59, 3), "  2");
  // The month starts in cell 2, so the 2nd is in cell 3, at column 44 + 15 = 59.
  EXPECT_EQ(ImageCell(image, 10, 59).attr, kToday);

  // The same month of another year has no today.
  DrawMonth(image, "12-01-2027", "12-02-2026");
  // The image is drawn over without being made anew, so the earlier mark must be overwritten as
  // well. December 2 is in the first row in both years.
  for (int column = 44; column < 78; ++column) EXPECT_NE(ImageCell(image, 10, column).attr, kToday);
}

TEST(CalendarImageTest, UnusableDateTextDrawsTheSystemMonth) {
  // No text, a text without leading zeros, and the months 13 and 0 all fall back to the system
  // date.
  for (const char* text : {"", "1-1-95", "13-01-2026", "00-01-2026"}) {
    SCOPED_TRACE(text);
    CalendarImage image = MakeCalendarImage();
    DrawMonth(image, text, "09-14-1995");
    // Counted from column 44, inside the frame. The longer title starts at 9 and "May 1995" below
    // at 12, which keeps both near the middle.
    EXPECT_EQ(ImageText(image, 6, 44, 34).find("September 1995"), 9u);
    // September 1995 begins on a Friday, so the 14th is in cell 5 + 13 = 18: third row, fifth
    // column, or row 10 + 4 and column 44 + 20. Being marked shows that the system day is used
    // too.
    EXPECT_EQ(ImageCell(image, 14, 64).attr, kToday);  // Thursday the 14th
  }
  // A two-digit year means 1900 plus that year.
  CalendarImage image = MakeCalendarImage();
  DrawMonth(image, "05-01-95", "09-14-1995");
  EXPECT_EQ(ImageText(image, 6, 44, 34).find("May 1995"), 12u);
}

// The calendar window's interior starts at screen row 2, column 41.
class CalendarScreenTest : public DeskFixture {
 protected:
  void SetUp() override {
    SetUpScreen();
    console.patience = 5;
  }
  // Sets the date the calendar opens on, so it has to come before Run. Tests that do not call it
  // rely on the fake clock's own date, 22 December 2026.
  void Today(int month, int day, int year) {
    clock.month = month;
    clock.day = day;
    clock.year = year;
  }
  // Runs the calendar over the keys and stops it where they run out, so the
  // screen can be read as it stands.
  void Run() { EXPECT_THROW(CalendarScreen(*desk), std::runtime_error); }
  int top = 0, left = 0;
  // Window 1 is the calendar. Text and Attr ask for its place at each call, since arrow keys in a
  // test may have moved it.
  void Where() { desk->wm.WGetPosition(1, top, left); }
  // Window text; (row, column) inside the window as placed.
  std::string Text(int row, int column, int width) {
    Where();
    // Window positions count from 1, so row 1, column 1 is the cell at top, left.
    return console.Text(top + row - 1, left + column - 1, width);
  }
  std::uint8_t Attr(int row, int column) {
    Where();
    return console.AttrAt(top + row - 1, left + column - 1);
  }
  // Starts at column 5, so a position found in this text is 5 less than the window column.
  std::string Title() { return Text(1, 5, 30); }
  void ExpectDaysShown(int month, int year) {
    std::vector<GridDay> expected = ReferenceGrid(month, year);
    for (int cell = 0; cell < 42; ++cell) {
      char digits[8];
      std::snprintf(digits, sizeof digits, "%2d", expected[static_cast<std::size_t>(cell)].day);
      // The first digit of cell 0 is at row 6, column 4, and that of cell 41 at row 16, column 34.
      // Only the two digits are compared.
      ASSERT_EQ(Text(6 + 2 * (cell / 7), 4 + 5 * (cell % 7), 2), digits) << "cell " << cell;
    }
  }
  // Counts the cells drawn as today by the colour of their first digit.
  int BlinkingCells() {
    int n = 0;
    for (int cell = 0; cell < 42; ++cell)
      if (Attr(6 + 2 * (cell / 7), 4 + 5 * (cell % 7)) == ColourAttr(31, 1)) ++n;
    return n;
  }
};

TEST_F(CalendarScreenTest, OpensOnTheCurrentMonthWithItsFrameAndLegend) {
  Run();
  // The window at row 2, column 41 in its white double frame, over the
  // right half of the main screen.
  EXPECT_EQ(ScreenText(console, 1, 25, 40, 80),
            "╔══════════════════════════════════════╗╗\n"
            "║            December, 2026            ║║\n"
            "║                                      ║╢\n"
            "║                                      ║║\n"
            "║   SU   MO   TU   WE   TH   FR   SA   ║║\n"
            "║ ┌────┬────┬────┬────┬────┬────┬────┐ ║║\n"
            "║ │ 29 │ 30 │  1 │  2 │  3 │  4 │  5 │ ║║\n"
            "║ ├────┼────┼────┼────┼────┼────┼────┤ ║║\n"
            "║ │  6 │  7 │  8 │  9 │ 10 │ 11 │ 12 │ ║║\n"
            "║ ├────┼────┼────┼────┼────┼────┼────┤ ║║\n"
            "║ │ 13 │ 14 │ 15 │ 16 │ 17 │ 18 │ 19 │ ║║\n"
            "║ ├────┼────┼────┼────┼────┼────┼────┤ ║║\n"
            "║ │ 20 │ 21 │ 22 │ 23 │ 24 │ 25 │ 26 │ ║║\n"
            "║ ├────┼────┼────┼────┼────┼────┼────┤ ║║\n"
            "║ │ 27 │ 28 │ 29 │ 30 │ 31 │  1 │  2 │ ║║\n"
            "║ ├────┼────┼────┼────┼────┼────┼────┤ ║║\n"
            "║ │  3 │  4 │  5 │  6 │  7 │  8 │  9 │ ║║\n"
            "║ └────┴────┴────┴────┴────┴────┴────┘ ║╢\n"
            "║                                      ║║\n"
            "║+ - Next Month     Page Up - Next Year║║\n"
            "║- - Last Month   Page Down - Last Year║║\n"
            "╚══════════════════════════════════════╝║\n"
            " D----DOS Shell         G---Hangman Game║\n"
            " V----View Log          X---Configure   ║\n"
            "════════════════════════════════════════╝\n");
  Where();
  EXPECT_EQ(top, 2);
  EXPECT_EQ(left, 41);
  // The title starts in column 13. In the two legend rows the keys are in colour 11 and their
  // meaning in 15; column 18 of row 20 is the P of Page Down.
  EXPECT_EQ(Attr(1, 13), ColourAttr(15, 0));
  EXPECT_EQ(Attr(4, 4), ColourAttr(14, 0));
  EXPECT_EQ(Attr(19, 1), ColourAttr(11, 0));
  EXPECT_EQ(Attr(19, 3), ColourAttr(15, 0));
  EXPECT_EQ(Attr(20, 18), ColourAttr(11, 0));
  EXPECT_EQ(console.AttrAt(1, 40), ColourAttr(15, 0));  // the frame
  ExpectDaysShown(12, 2026);
}

TEST_F(CalendarScreenTest, TodayBlinksInItsOwnCellOnly) {
  // Picks a day whose number appears twice in the grid, so that a match on the number alone would
  // mark two cells.
  Today(12, 2, 2026);
  Run();
  EXPECT_EQ(BlinkingCells(), 1);
  EXPECT_EQ(Attr(6, 19), ColourAttr(31, 1));  // Wednesday the 2nd, first row
  EXPECT_EQ(Text(6, 19, 2), " 2");
  EXPECT_EQ(Text(14, 34, 2), " 2");  // 2 January again in the fifth row, unmarked
  EXPECT_EQ(Attr(14, 34), ColourAttr(15, 0));
}

TEST_F(CalendarScreenTest, StepsKeepTheFullYear) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    const char* title;
    int month, year;
  };
  const KeyCode pgUp = ExtendedKey(scan::kPgUp), pgDn = ExtendedKey(scan::kPgDn);
  // The steps start from December 2026, so one month forward must carry into 2027 and the way back
  // must return to 2026. Twelve single months end where one Page Up does.
  const Case cases[] = {
      {"minus", {"-"}, "November, 2026", 11, 2026},
      {"underscore", {"_"}, "November, 2026", 11, 2026},
      {"plus", {"+"}, "January, 2027", 1, 2027},
      {"equals", {"="}, "January, 2027", 1, 2027},
      {"page up", {pgUp}, "December, 2027", 12, 2027},
      {"page down", {pgDn}, "December, 2025", 12, 2025},
      {"a year of months", std::vector<KeyCode>(12, "+"), "December, 2027", 12, 2027},
      {"back from January", {"+", "-", "-"}, "November, 2026", 11, 2026},
      {"ignored keys", {"x", "5", "\r"}, "December, 2026", 12, 2026},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The calendar opens on the clock's month again in each run, so the steps of one case do not
    // add to the next.
    for (const KeyCode& k : c.keys) console.keys.push_back(k);
    Run();
    EXPECT_NE(Title().find(c.title), std::string::npos) << Title();
    // The title alone could be right over an old grid, so the days are checked too.
    ExpectDaysShown(c.month, c.year);
  }
}

TEST_F(CalendarScreenTest, YearStaysWithin1900And9999) {
  struct Case {
    int month, year;
    KeyCode key;
    const char* title;
  };
  // A step past either end is dropped whole: Page Up in June 9999 stays in June and does not jump
  // to December. Single months still work inside the last year, as June to July shows.
  const Case cases[] = {
      {1, 1900, ExtendedKey(scan::kPgDn), "January, 1900"},
      {1, 1900, "-", "January, 1900"},
      {2, 1900, "-", "January, 1900"},
      {12, 9999, ExtendedKey(scan::kPgUp), "December, 9999"},
      {6, 9999, ExtendedKey(scan::kPgUp), "June, 9999"},
      {12, 9999, "+", "December, 9999"},
      {6, 9999, "+", "July, 9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Today(c.month, 10, c.year);
    console.keys.push_back(c.key);
    Run();
    EXPECT_NE(Title().find(c.title), std::string::npos) << Title();
  }
}

TEST_F(CalendarScreenTest, TodayMarkedOnlyInTheCurrentMonthAndYear) {
  console.keys.push_back(ExtendedKey(scan::kPgUp));
  Run();
  EXPECT_EQ(BlinkingCells(), 0);  // December 2027
  // Assigning replaces the queue. One year forward and one back must bring the mark back, so it
  // depends on the month shown and not on whether a key was pressed.
  console.keys = {ExtendedKey(scan::kPgUp), ExtendedKey(scan::kPgDn)};
  Run();
  EXPECT_EQ(BlinkingCells(), 1);               // back in December 2026
  // The 22nd is in cell 2 + 21 = 23, the fourth row and third column: row 6 + 6, column 4 + 10.
  EXPECT_EQ(Attr(12, 14), ColourAttr(31, 1));  // Tuesday the 22nd
}

TEST_F(CalendarScreenTest, NameWidthsPlaceTheTitle) {
  Today(9, 14, 1995);
  Run();
  // Longer names start further left: September in column 13, January in column 14 and May in
  // column 16.
  EXPECT_EQ(Text(1, 13, 15), "September, 1995");
  Today(5, 14, 1995);
  Run();
  EXPECT_EQ(Text(1, 16, 9), "May, 1995");
  // In the run before, September covered column 15, so the blank shows both the exact start and
  // that the old title is gone.
  EXPECT_EQ(Text(1, 15, 1), " ");
}

TEST_F(CalendarScreenTest, ArrowsMoveTheWindowWithinItsBoundsAndStepsKeepThePlace) {
  // Right and Up do nothing at the opening place, which is already the limit on those sides. Two
  // Lefts lead from 41 to 39. The three Downs would reach row 5 but stop at 4, where the 20 rows
  // and the frame's bottom end on row 24. The plus then has to draw in the moved window.
  console.keys = {ExtendedKey(scan::kRight), ExtendedKey(scan::kUp),
                  ExtendedKey(scan::kLeft),  ExtendedKey(scan::kLeft),
                  ExtendedKey(scan::kDown),  ExtendedKey(scan::kDown),
                  ExtendedKey(scan::kDown),  "+"};
  Run();
  Where();
  EXPECT_EQ(top, 4);
  EXPECT_EQ(left, 39);
  // Position 9 is window column 14, where the title also belongs when the window has not moved.
  EXPECT_EQ(Title().find("January, 2027"), 9u);
  // More than the 39 steps from column 41 to column 2.
  for (int i = 0; i < 45; ++i) console.keys.push_back(ExtendedKey(scan::kLeft));
  Run();
  Where();
  EXPECT_EQ(left, 2);
}

TEST_F(CalendarScreenTest, EscapeReturnsToTheCommandLoopWithTheClockBackOn) {
  desk->clockEnabled = true;
  // Escape ends the calendar, so it is called directly; Run expects the keys to run out.
  console.keys = {"+", OrdinaryKey(key::kEsc)};
  Next next = CalendarScreen(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  EXPECT_TRUE(desk->wm.IsHidden(1));
  EXPECT_TRUE(desk->clockEnabled);
}

TEST_F(CalendarScreenTest, HelpNamesItsTopic) {
  // If the calendar went on after the help, Escape would end it with kCommandLoop. The kNotice
  // expected below shows that it ended before reading that key.
  console.keys = {ExtendedKey(scan::kF1), OrdinaryKey(key::kEsc)};
  Next next = CalendarScreen(*desk);
  EXPECT_EQ(desk->help.helpTopic, "Z - Zip");
  // Without README.DOC the help answers with its notice, where the calendar ends.
  EXPECT_TRUE(next.Is(Next::Kind::kNotice));
}

TEST_F(CalendarScreenTest, AfterHelpTheCalendarGoesOn) {
  // With a viewer to run and a README.DOC to show, the help can open and then return to the
  // calendar.
  interpreter.programs["less"] = "/usr/bin/less";
  WriteFile("README.DOC", "Z - Zip\r\n");
  console.keys = {ExtendedKey(scan::kF1), "+"};
  Run();
  // Stops here if the viewer did not run exactly once, as the next line reads its arguments.
  ASSERT_EQ(interpreter.runs.size(), 1u);
  // less takes +/text as a search to start with, so the file opens at the topic.
  EXPECT_EQ(interpreter.runs[0][1], "+/Z - Zip");
  // The plus was still in the queue when the help opened, and the month after December 2026 shows
  // that the calendar read it afterwards.
  EXPECT_NE(Title().find("January, 2027"), std::string::npos);
}
