/*
 * Draws the main window, with its frame, key legend and directory list, and works out where a
 * movement key takes the current entry. The list is laid out from `desk.table`: drawing the rows
 * first derives `pageTop` from `current`, and the highlight bar then finds its row from both. The
 * frame blanks the list's cells too, so the rows have to be drawn after it. Apart from DrawList,
 * the drawing routines leave WRefresh to their caller.
 */
#include "directory/main_list.h"

#include <optional>
#include <string>

#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"

namespace {

// The dashes and trailing blanks in a description pad its pair to the column width, e.g. "Pg Up"
// is 5 and its description 18, making 23. A changed label needs its padding changed as well, or
// the rest of its row shifts.
struct LegendPair {
  const char* label;
  const char* description;
};

// Rows 19-24, four pairs a row: 16 + 23 + 23 + 16 columns.
constexpr LegendPair kLegend[24] = {
    {"\x18", "--Up 1 Line    "},     {"Pg Up", "---Up 1 Page      "},
    {"Home", "-Top Of List       "}, {"Ins", "-Insert Entry"},
    {"\x19", "--Down 1 Line  "},     {"Pg Down", "-Down 1 Page    "},
    {"End", "--Bottom Of List    "}, {"Del", "-Delete Entry"},
    {"F", "--Find Entry   "},        {"Enter", "---Dial Entry     "},
    {"E/N", "--Edit Entry/Notes  "}, {"S", "---Sort Entries"},
    {"P", "--PrintDIR     "},        {"H", "-------Hang Up Modem  "},
    {"Z", "----Zippy Calendar    "}, {"Q", "---Quick Memo  "},
    {"A", "--Area Codes   "},        {"C", "-------Calculator     "},
    {"D", "----DOS Shell         "}, {"G", "---Hangman Game"},
    {"M", "--Manual Dial  "},        {"T", "-------Time Zones     "},
    {"V", "----View Log          "}, {"X", "---Configure   "},
};

constexpr const char* kTitle = " Ringdeck V1.4 ";

// A frame row: the left edge, three column runs with their separators, the
// right edge.
std::string FrameRow(char left, char fill, char tee, char right) {
  // The three widths must add up to 76: with two edges and two separators that makes the 80
  // columns of the bottom row.
  auto run = [fill](const ListColumn& c) { return std::string(c.width, fill); };
  return left + run(kNameColumn) + tee + run(kNumberColumn) + tee + run(kNotesColumn) + right;
}

void PrintOnMain(Desk& desk, int row, int column, std::string_view text) {
  desk.wm.WLocate(kMainWindow, row, column);
  desk.wm.WPrint(kMainWindow, text);
}

// The entry's bytes as they are in PHONELIS, each shown as its glyph.
void PrintStoredOnMain(Desk& desk, int row, int column, std::string_view text) {
  desk.wm.WLocate(kMainWindow, row, column);
  desk.wm.WPrintLiteral(kMainWindow, text);
}

void DrawEntryRow(Desk& desk, int row, const DirectoryEntry& entry) {
  PrintStoredOnMain(desk, row, kNameColumn.column, entry.Name());
  // A stored number can be longer than its cell; uncut, it would run over the separator and into
  // the notes.
  PrintStoredOnMain(desk, row, kNumberColumn.column, entry.Number().substr(0, kNumberColumn.width));
  PrintStoredOnMain(desk, row, kNotesColumn.column, entry.Notes());
}

}  // namespace

void DrawListRows(Desk& desk) {
  DirectoryTable& t = desk.table;
  const ColourScheme& c = desk.settings.colours;
  // Integer division finds the page: with 14 rows to a page, entry 20 gives 19 / 14 * 14 + 1 = 15.
  t.pageTop = (t.current - 1) / kListRows * kListRows + 1;
  desk.wm.WColor(kMainWindow, c.normalFg, c.normalBg);
  for (int k = 0; k < kListRows; ++k) {
    int i = t.pageTop + k;
    // Rows past the last entry get an empty one, which wipes what an earlier page left there.
    DrawEntryRow(desk, kFirstListRow + k, i <= t.count ? t.Entry(i) : DirectoryEntry{});
  }
}

namespace {
// Steps 4 and 5: the highlight bar and the entry number.
void DrawHighlight(Desk& desk) {
  DirectoryTable& t = desk.table;
  const ColourScheme& c = desk.settings.colours;
  const BarColours bar = SelectionBar(c);
  desk.wm.WColor(kMainWindow, bar.foreground, bar.background);
  DrawEntryRow(desk, kFirstListRow + (t.current - t.pageTop), t.Current());
  desk.wm.WColor(kMainWindow, c.titleFg, c.titleBg);
  // The blanks wipe the digits left by a longer number, as when going from 100 to 9.
  PrintOnMain(desk, 2, 4, std::to_string(t.current) + "   ");
}
}  // namespace

void DrawMainFrame(Desk& desk) {
  WindowManager& wm = desk.wm;
  const ColourScheme& c = desk.settings.colours;
  wm.WColor(kMainWindow, c.linesFg, c.screenBg);
  wm.WLocate(kMainWindow, 1, 1);
  wm.WPrint(kMainWindow, FrameRow('\xC9', '\xCD', '\xD1', '\xBB'));
  const std::string middle = FrameRow('\xBA', ' ', '\xB3', '\xBA');
  // Rows 3 and 18 are filled here as well, so their rules must be printed afterwards.
  for (int row = 2; row <= 24; ++row) PrintOnMain(desk, row, 1, middle);
  PrintOnMain(desk, 3, 1, FrameRow('\xC7', '\xC4', '\xC5', '\xB6'));
  PrintOnMain(desk, 18, 1, FrameRow('\xC7', '\xC4', '\xC1', '\xB6'));
  // Scrolling goes off first because the bottom row fills the last cell, where the window could
  // otherwise scroll the frame up.
  wm.WScrolling(kMainWindow, 0);
  PrintOnMain(desk, 25, 1, "\xC8" + std::string(78, '\xCD') + "\xBC");

  wm.WColor(kMainWindow, c.titleFg, c.titleBg);
  PrintOnMain(desk, 2, kNameColumn.column, "#        Name        ");
  PrintOnMain(desk, 2, kNumberColumn.column, "  Phone Number   ");
  PrintOnMain(desk, 2, kNotesColumn.column, "                  Notes               ");

  wm.WLocate(kMainWindow, 19, 2);
  for (int i = 0; i < 24; ++i) {
    wm.WColor(kMainWindow, c.highlightFg, c.highlightBg);
    wm.WPrint(kMainWindow, kLegend[i].label);
    wm.WColor(kMainWindow, c.normalFg, c.normalBg);
    wm.WPrint(kMainWindow, kLegend[i].description);
    // After the fourth pair (i = 3) the cursor moves to row 20, inside the left edge.
    if (i % 4 == 3) wm.WLocate(kMainWindow, 19 + i / 4 + 1, 2);
  }

  wm.WColor(kMainWindow, c.normalFg, c.normalBg);
  PrintOnMain(desk, 1, 5, " - Help ");
  PrintOnMain(desk, 1, 72, " - Exit ");
  wm.WColor(kMainWindow, c.highlightFg, c.highlightBg);
  PrintOnMain(desk, 1, 2, " F1");
  PrintOnMain(desk, 1, 68, " Esc");
  PrintOnMain(desk, 1, 16, kTitle);
}

// Redrawing each row in the normal colours also removes the previous bar, so the highlight must
// come second.
void DrawListPage(Desk& desk) {
  DrawListRows(desk);
  DrawHighlight(desk);
}

Next DrawList(Desk& desk) {
  DrawListPage(desk);
  desk.wm.WRefresh();
  return Next::CommandLoop();
}

// Answers the new current entry, or 0, which is no entry's number, for a key that does not move.
// Moves past either end wrap round rather than stop: with 14 rows and 30 entries, PgDn from 16
// reaches 30, but from 20 it goes to 1.
int NavigateTo(int scanCode, int current, int count) {
  switch (scanCode) {
    case scan::kDown:
      return current + 1 > count ? 1 : current + 1;
    case scan::kUp:
      return current - 1 < 1 ? count : current - 1;
    case scan::kPgDn:
      return current + kListRows > count ? 1 : current + kListRows;
    case scan::kPgUp:
      return current - kListRows < 1 ? count : current - kListRows;
    case scan::kHome:
      return 1;
    case scan::kEnd:
      return count;
    default:
      return 0;
  }
}
