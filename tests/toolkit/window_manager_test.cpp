// The window manager over the fake console: printing and its control codes,
// composing frames, shadows and titles, the stacking order, the hardware
// cursor, colour and monochrome attributes, and the statuses.
#include "toolkit/window_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fakes/allocation_counter.h"
#include "fakes/fakes.h"

namespace {

// Drives a real WindowManager against a fake console, so each test can look at both ends of the
// path: what printing puts into a window's buffer, and what WRefresh composes from the stacked
// windows and hands to the console. SetUp starts a 50 by 80 screen, whose background is window 0,
// so the first window a test opens gets handle 1. Rows, columns and cursor positions count from 1,
// while the screen image is a flat row-by-row array counted from 0. Tests that need a different
// cell height, or a fresh screen for each case, call WInit again, which drops the open windows.
class WindowManagerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(wm.WInitReserved(50, 80), 0); }

  // A failed open is recorded but does not stop the test, and the caller then gets -1, which the
  // manager ignores as a bad handle.
  WindowHandle Open(int rows, int cols, int top, int left, int bottom, int right) {
    WindowHandle h = -1;
    EXPECT_EQ(wm.WOpenReserved(rows, cols, top, left, bottom, right, h), 0);
    return h;
  }
  // `width` characters of buffer row `row` from column 1.
  std::string BufferText(WindowHandle h, int row, int width) const {
    std::string s;
    for (int c = 1; c <= width; ++c) s += static_cast<char>(wm.BufferCell(h, row, c).ch);
    return s;
  }
  // Converts a 1-based position to the flat image: on an 80-column screen (3, 8) is index 2 * 80 +
  // 7 = 167. The image changes only at WRefresh, so call that first.
  Cell ScreenCell(int row, int col) const {
    return wm.ScreenImage()[(row - 1) * wm.ScreenCols() + (col - 1)];
  }
  // Returns (0, 0) for a handle that is not open, because WGetCursor then leaves its outputs
  // alone. No real cursor can be there.
  std::pair<int, int> Cursor(WindowHandle h) const {
    int row = 0, col = 0;
    wm.WGetCursor(h, row, col);
    return {row, col};
  }
  // Handles from bottom to top. It stops at the first empty slot, which relies on the manager
  // keeping the used slots together, or after kWindows slots when the stack is full.
  std::vector<int> Stacking() const {
    std::vector<int> slots;
    for (int s = 0; s < WindowManager::kWindows && wm.StackSlot(s) != WindowManager::kEmptySlot;
         ++s)
      slots.push_back(wm.StackSlot(s));
    return slots;
  }

  // Must be declared before wm, which is constructed with it; members are built in this order and
  // destroyed in reverse.
  FakeConsole console;
  WindowManager wm{console};
};

using Pos = std::pair<int, int>;

// ---- Printing ----

TEST_F(WindowManagerTest, PrintingWrapsAtTheLastColumn) {
  WindowHandle h = Open(25, 80, 1, 1, 25, 80);
  // The 80th character fills the row and moves the cursor on at once, so it rests at (2, 1) and
  // not in a column 81.
  wm.WPrint(h, std::string(80, 'a'));
  EXPECT_EQ(Cursor(h), Pos(2, 1));
  wm.WPrint(h, "bc");
  EXPECT_EQ(BufferText(h, 2, 3), "bc ");
  wm.WPrintLine(h, "d");
  EXPECT_EQ(Cursor(h), Pos(3, 1));
}

// The 14 characters leave the cursor on the last free cell, (3, 5), of a 3 by 5 buffer, and the
// "D" then fills it. With scrolling on the rows move up one and the A row is lost; with it off
// nothing moves. Either way the cursor ends at (3, 1).
TEST_F(WindowManagerTest, BottomRightCellScrollsOnlyWhenScrollingIsOn) {
  struct Case {
    bool scrolling;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {true, {"BBBBB", "CCCCD", "     "}},
      {false, {"AAAAA", "BBBBB", "CCCCD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scrolling ? "scrolling on" : "scrolling off");
    WindowHandle h = Open(3, 5, 1, 1, 3, 5);
    wm.WScrolling(h, c.scrolling ? 1 : 0);
    wm.WPrint(h, "AAAAABBBBBCCCC");
    // Changed just before the character that triggers the scroll, so the blank row shows which
    // colour the scroll uses: 14 on 1 is 1 * 16 + 14 = 30.
    wm.WColor(h, 14, 1);
    wm.WPrint(h, "D");
    EXPECT_EQ(Cursor(h), Pos(3, 1));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(BufferText(h, r + 1, 5), c.rows[r]) << "row " << r + 1;
    // The new last row is blank in the text attribute.
    if (c.scrolling) {
      EXPECT_EQ(wm.BufferCell(h, 3, 1), (Cell{' ', 30}));
    }
    // With scrolling off later text overwrites the last row from column 1.
    if (!c.scrolling) {
      wm.WPrint(h, "x");
      EXPECT_EQ(BufferText(h, 3, 5), "xCCCD");
    }
    wm.WClose(h);
  }
}

TEST_F(WindowManagerTest, ControlCodes) {
  struct Case {
    const char* name;
    int cols;
    Pos start;
    std::string text;
    bool controlCodes;
    Pos cursor;
    std::string row1, row2;  // buffer rows 1 and 2 afterwards ('.' as filled)
  };
  const std::string dots(80, '.'), blanks(80, ' ');
  // The length of 3 is needed because the first character is a zero, which would otherwise end the
  // string at once.
  const std::string low("\0\x01\x06", 3), obeyed = "\t\r\n\b\f\a";
  // A row of dots with `s` laid over it from 1-based column `from`.
  auto with = [&](int from, const std::string& s) {
    std::string r = dots;
    r.replace(from - 1, s.size(), s);
    return r;
  };
  // Tab stops are at columns 1, 9, 17 and so on, and a tab blanks the cells it crosses. From
  // column 5 it blanks 5 to 8 and stops at 9. When the next stop lies past the last column it
  // blanks to the end of the row and wraps, as from column 9 of a 10-column window. From the last
  // column itself it wraps and leaves that cell as it was.
  const Case cases[] = {
      {"tab in column 1", 80, {1, 1}, "\t", true, {1, 9}, with(1, "        "), dots},
      {"tab in column 5", 80, {1, 5}, "\t", true, {1, 9}, with(5, "    "), dots},
      {"tab in column 79", 80, {1, 79}, "\t", true, {2, 1}, with(79, "  "), dots},
      {"tab in column 80", 80, {1, 80}, "\t", true, {2, 1}, dots, dots},
      {"tab in a narrow window", 10, {1, 9}, "\t", true, {2, 1}, with(9, "  "), dots},
      {"backspace in column 1", 80, {2, 1}, "\b", true, {2, 1}, dots, dots},
      {"backspace erases nothing", 80, {2, 5}, "\b\b", true, {2, 3}, dots, dots},
      {"line feed keeps the column", 80, {1, 5}, "\nX", true, {2, 6}, dots, with(5, "X")},
      {"carriage return keeps the row", 80, {2, 5}, "\rX", true, {2, 2}, dots, with(1, "X")},
      {"form feed clears, cursor stays", 80, {2, 5}, "\f", true, {2, 5}, blanks, blanks},
      {"bell writes nothing", 80, {1, 3}, "\a", true, {1, 3}, dots, dots},
      {"codes below 7 are characters", 80, {1, 1}, low, true, {1, 4}, with(1, low), dots},
      {"control codes off", 80, {1, 1}, obeyed, false, {1, 7}, with(1, obeyed), dots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowHandle h = Open(3, c.cols, 1, 1, 3, c.cols);
    // Keeps the last of the 3 * cols dots from scrolling the buffer, so all three rows start as
    // dots.
    wm.WScrolling(h, 0);
    wm.WPrint(h, std::string(3 * c.cols, '.'));
    wm.WControlCodes(h, c.controlCodes ? 1 : 0);
    wm.WLocate(h, c.start.first, c.start.second);
    // The fake's count runs on through all the cases, so each case measures only its own bells.
    const int bellsBefore = console.bells;
    wm.WPrint(h, c.text);
    EXPECT_EQ(Cursor(h), c.cursor);
    // Expected rows are built 80 wide and cut here to fit the narrow window.
    EXPECT_EQ(BufferText(h, 1, c.cols), c.row1.substr(0, c.cols));
    EXPECT_EQ(BufferText(h, 2, c.cols), c.row2.substr(0, c.cols));
    // The case with control codes off also prints a bell code, but as a character, so it must not
    // ring.
    EXPECT_EQ(console.bells - bellsBefore, c.text == "\a" ? 1 : 0);
    wm.WClose(h);
  }
}

TEST_F(WindowManagerTest, ClearFillsInTheTextColourAndKeepsTheCursor) {
  WindowHandle h = Open(25, 80, 1, 1, 25, 80);
  wm.WPrint(h, "hello");
  wm.WColor(h, 15, 4);
  wm.WClear(h);
  EXPECT_EQ(Cursor(h), Pos(1, 6));
  // 15 on 4 is 4 * 16 + 15 = 0x4F. The two opposite corners stand for the whole buffer, including
  // the cells "hello" was never near.
  EXPECT_EQ(wm.BufferCell(h, 1, 1), (Cell{' ', 0x4F}));
  EXPECT_EQ(wm.BufferCell(h, 25, 80), (Cell{' ', 0x4F}));
}

// ---- Composing ----

// The screen from (1, 1): single-line frame characters as + - |, or the
// attributes as letters (0 background, F frame, T title, W window, S shadow).
std::string Picture(const WindowManager& wm, int rows, int cols, bool attrs) {
  const std::map<int, char> frameChars = {{218, '+'}, {191, '+'}, {192, '+'},
                                          {217, '+'}, {196, '-'}, {179, '|'}};
  const std::map<int, char> attrLetters = {{7, '0'}, {30, 'F'}, {0x4F, 'T'}, {112, 'W'}, {8, 'S'}};
  std::string out;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const Cell cell = wm.ScreenImage()[r * wm.ScreenCols() + c];
      const std::map<int, char>& legend = attrs ? attrLetters : frameChars;
      const int value = attrs ? cell.attr : cell.ch;
      auto it = legend.find(value);
      // A character outside the legend is shown as itself, so text and titles stay readable, while
      // an unexpected attribute becomes '?' and fails the comparison.
      out += it != legend.end() ? it->second : attrs ? '?' : static_cast<char>(value);
    }
    out += '\n';
  }
  return out;
}

TEST_F(WindowManagerTest, FrameShadowAndTitleComposeOverTheBackground) {
  // Dots under the window make it visible whether the shadow keeps the characters it falls on.
  for (int r = 1; r <= 8; ++r) {
    wm.WLocate(0, r, 1);
    wm.WPrint(0, std::string(10, '.'));
  }
  WindowHandle h = Open(25, 80, 1, 1, 25, 80);
  // The resize has to come first: at its opening width of 80 the window would not fit from column
  // 3, and WMove would refuse the position.
  wm.WResize(h, 2, 4);
  wm.WMove(h, 3, 3);
  wm.WColor(h, 0, 7);
  wm.WClear(h);
  wm.WPrint(h, "hi");
  wm.WFrame(h, 1, 14, 1);
  // The window covers rows 3-4 and columns 3-6, so the frame runs round rows 2-5 and columns 2-7.
  // The title starts one column in from the window's left edge, at column 4, and gets 4 - 2 = 2
  // characters.
  wm.WTitle(h, "ABCDEF", 15, 4);  // cut to the visible width less two
  // The character 0xFF recolours the cells beneath and keeps their text. The shadow sits one cell
  // outside the frame, in column 8 and row 6, and starts one cell in from the frame's top and left
  // edges.
  wm.WShadow(h, "\xFF", 8, 0);
  wm.WRefresh();
  EXPECT_EQ(Picture(wm, 7, 10, false),
            "..........\n"
            ".+-AB-+...\n"
            ".|hi  |...\n"
            ".|    |...\n"
            ".+----+...\n"
            "..........\n"
            "..........\n");
  EXPECT_EQ(Picture(wm, 7, 10, true),
            "0000000000\n"
            "0FFTTFF000\n"
            "0FWWWWFS00\n"
            "0FWWWWFS00\n"
            "0FFFFFFS00\n"
            "00SSSSSS00\n"
            "0000000000\n");
  // One refresh reaches the console as one show, however many windows it composes.
  EXPECT_EQ(console.shows, 1);
  EXPECT_EQ(console.Text(3, 2, 6), "\xB3hi  \xB3");

  // Any other shadow character replaces what lies beneath.
  wm.WShadow(h, "\xB0", 8, 0);
  wm.WRefresh();
  EXPECT_EQ(ScreenCell(3, 8), (Cell{0xB0, 8}));
  EXPECT_EQ(ScreenCell(6, 3), (Cell{0xB0, 8}));
}

TEST_F(WindowManagerTest, ShadowDarkensAWindowBeneathAndKeepsItsText) {
  WindowHandle below = Open(25, 80, 10, 10, 12, 30);
  wm.WColor(below, 15, 4);
  wm.WClear(below);
  for (int r = 1; r <= 2; ++r) {
    wm.WLocate(below, r, 1);
    wm.WPrint(below, "0123456789abcdefghij");
  }
  // Opened second, so it lies above `below`. Its frame reaches row 10 and column 16, which puts
  // the shadow in row 11 and column 17.
  WindowHandle above = Open(25, 80, 5, 5, 9, 15);
  wm.WFrame(above, 2, 14, 1);
  wm.WShadow(above, "\xFF", 8, 0);
  wm.WRefresh();
  // Row 11 (bottom 9 + 2) across columns 5..17 is shadow, over `below` from column 10.
  for (int c = 10; c <= 17; ++c)
    EXPECT_EQ(ScreenCell(11, c), (Cell{static_cast<std::uint8_t>('0' + c - 10), 8})) << c;
  // Column 9 is just left of `below`, so the shadow falls on the blank background here.
  EXPECT_EQ(ScreenCell(11, 9), (Cell{' ', 8}));
  EXPECT_EQ(ScreenCell(11, 18), (Cell{'8', 0x4F}));
  EXPECT_EQ(ScreenCell(10, 17), (Cell{'7', 8}));  // right + 2, row bottom + 1
  EXPECT_EQ(ScreenCell(10, 18), (Cell{'8', 0x4F}));
}

TEST_F(WindowManagerTest, FrameAndShadowNeedRoomOnTheScreen) {
  struct Case {
    int top, left, rows, cols;
    bool frame, shadow;
  };
  // A frame needs a free cell on each side of the window, and a shadow one more column on the
  // right and one more row below. With left 2 and 78 columns the frame ends in column 80 and the
  // shadow would need 81; with 77 columns it fits exactly in 80. A shadow without room on one side
  // is dropped on both.
  const Case cases[] = {
      {1, 5, 5, 10, false, false},  // top row: no frame and no title
      {5, 1, 5, 10, false, false},  // left column
      {2, 2, 5, 78, true, false},   // two columns less than the screen
      {2, 2, 48, 5, true, false},   // two rows less than the screen
      {2, 2, 5, 77, true, true},   {2, 2, 47, 5, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.rows << " x " << c.cols << " at " << c.top << "," << c.left);
    // Starts again for each case, so no earlier window can show through.
    ASSERT_EQ(wm.WInit(50, 80), 0);
    WindowHandle h = Open(50, 80, c.top, c.left, c.top + c.rows - 1, c.left + c.cols - 1);
    wm.WFrame(h, 2, 14, 1);
    wm.WShadow(h, "\xFF", 8, 0);
    wm.WTitle(h, "Title", 15, 4);
    wm.WRefresh();
    const int rightShadow = c.left + c.cols + 1, bottomShadow = c.top + c.rows + 1;
    if (c.top >= 2) {
      // This cell is above the window's first column, where the title has not begun, so it shows
      // the frame edge alone.
      EXPECT_EQ(ScreenCell(c.top - 1, c.left), c.frame ? (Cell{205, 30}) : (Cell{' ', 7}));
      // The title shows with or without the frame.
      EXPECT_EQ(ScreenCell(c.top - 1, c.left + 1), (Cell{'T', 0x4F}));
    } else {
      // Neither the left edge nor the title lands on the top row.
      EXPECT_EQ(ScreenCell(1, c.left - 1), (Cell{' ', 7}));
      EXPECT_EQ(ScreenCell(1, c.left + 1), (Cell{' ', 7}));
    }
    const Cell under{' ', 7}, shaded{' ', 8};
    // For the window 78 columns wide this column is 81, which has no cell in the image. The check
    // of the bottom row then shows that the whole shadow is gone.
    if (rightShadow <= 80) {
      EXPECT_EQ(ScreenCell(c.top, rightShadow), c.shadow ? shaded : under);
    }
    if (bottomShadow <= 50) {
      EXPECT_EQ(ScreenCell(bottomShadow, c.left), c.shadow ? shaded : under);
    }
  }
}

TEST_F(WindowManagerTest, TitleShowsWithoutAFrame) {
  // Five columns wide, 10 to 14, so three characters of the title show, in columns 11 to 13.
  WindowHandle h = Open(25, 80, 5, 10, 6, 14);
  wm.WTitle(h, std::string(80, 'T'), 15, 4);
  wm.WRefresh();
  EXPECT_EQ(console.Text(4, 10, 6), " TTT  ");
  EXPECT_EQ(ScreenCell(4, 11).attr, 0x4F);
}

TEST_F(WindowManagerTest, FrameStyles) {
  // A 1 by 1 window has a 3 by 3 frame, in which each of the eight frame characters appears
  // exactly once.
  WindowHandle h = Open(25, 80, 3, 3, 3, 3);
  struct Case {
    int style;
    std::string corners;  // top-left, top, top-right, left, right, bottom-left, bottom, b-right
  };
  const Case cases[] = {
      {1, "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9"},
      {2, "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC"},
      {3, "\xD6\xC4\xB7\xBA\xBA\xD3\xC4\xBD"},
      {4, "\xD5\xCD\xB8\xB3\xB3\xD4\xCD\xBE"},
      {5, std::string(8, '\0')},  // until defined
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    wm.WFrame(h, c.style, 7, 0);
    wm.WRefresh();
    EXPECT_EQ(console.Text(2, 2, 3) + console.Text(3, 2, 1) + console.Text(3, 4, 1) +
                  console.Text(4, 2, 3),
              c.corners);
  }
  // Style 4 is built in and 10 is out of range, so neither can be defined, and a definition needs
  // exactly eight characters.
  EXPECT_FALSE(wm.WDefineFrame(4, "12345678"));
  EXPECT_FALSE(wm.WDefineFrame(10, "12345678"));
  EXPECT_FALSE(wm.WDefineFrame(5, "1234567"));
  EXPECT_TRUE(wm.WDefineFrame(9, "12345678"));
  wm.WFrame(h, 9, 7, 0);
  wm.WFrame(h, 10, 14, 1);  // refused, colour included
  wm.WRefresh();
  // The right-hand side is not read here, so the '5' is absent from the expected text.
  EXPECT_EQ(console.Text(2, 2, 3) + console.Text(3, 2, 1) + console.Text(4, 2, 3), "1234678");
  // Still 7 on 0 from style 9; the refused call would have made it 30.
  EXPECT_EQ(console.AttrAt(2, 2), 7);
}

TEST_F(WindowManagerTest, HiddenWindowsAreSkippedAndTheStackDecidesWhoCovers) {
  WindowHandle a = Open(25, 80, 1, 1, 1, 3);
  WindowHandle b = Open(25, 80, 1, 2, 1, 4);
  wm.WPrint(a, "aaa");
  wm.WPrint(b, "bbb");
  // Printing to the background does not raise it: its zeros appear only where no shown window
  // covers them.
  wm.WPrint(0, "0000");
  wm.WRefresh();
  EXPECT_EQ(console.Text(1, 1, 5), "abbb ");
  wm.WToFront(a);
  wm.WRefresh();
  EXPECT_EQ(console.Text(1, 1, 5), "aaab ");
  wm.WHide(a, 1);
  wm.WRefresh();
  EXPECT_EQ(console.Text(1, 1, 5), "0bbb ");
  wm.WHide(b, 1);
  wm.WRefresh();
  EXPECT_EQ(console.Text(1, 1, 5), "0000 ");
}

// ---- Stacking ----

TEST_F(WindowManagerTest, StackingOrderUpkeep) {
  for (int i = 0; i < 4; ++i) Open(25, 80, 1, 1, 25, 80);
  EXPECT_EQ(Stacking(), (std::vector<int>{0, 1, 2, 3, 4}));
  wm.WClose(2);
  EXPECT_EQ(Stacking(), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(wm.StackSlot(15), WindowManager::kEmptySlot);
  wm.WToFront(1);
  EXPECT_EQ(Stacking(), (std::vector<int>{0, 3, 4, 1}));
  EXPECT_EQ(wm.WTopmost(), 1);
  wm.WHide(1, 1);
  EXPECT_EQ(wm.WTopmost(), 1);  // hidden windows count
  // The freed handle 2 is given out again, but the window goes on top of the stack and not back to
  // its old place.
  EXPECT_EQ(Open(25, 80, 1, 1, 25, 80), 2);
  EXPECT_EQ(Stacking(), (std::vector<int>{0, 3, 4, 1, 2}));
  // The background can be neither raised nor closed, so both calls leave the stack as it was.
  wm.WToFront(0);
  wm.WClose(0);
  EXPECT_EQ(Stacking(), (std::vector<int>{0, 3, 4, 1, 2}));
  EXPECT_TRUE(wm.IsOpen(0));
  for (WindowHandle h : {1, 2, 3, 4}) wm.WClose(h);
  EXPECT_EQ(wm.WTopmost(), 0);
}

TEST_F(WindowManagerTest, FifteenWindowsFillTheManager) {
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(Open(2, 2, 1, 1, 2, 2), i);
  WindowHandle h = 99;
  // Window 0 takes one of the 16 places, so a sixteenth open has none left and returns 1 without
  // touching the handle.
  EXPECT_EQ(wm.WOpen(2, 2, 1, 1, 2, 2, h), 1);
  EXPECT_EQ(h, 99);
  EXPECT_EQ(wm.StackSlot(15), 15);
  wm.WClose(7);
  EXPECT_EQ(wm.WOpen(2, 2, 1, 1, 2, 2, h), 0);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(wm.StackSlot(15), 7);
}

// ---- The hardware cursor ----

TEST_F(WindowManagerTest, CursorFollowsTheTopmostShownWindow) {
  console.cellHeight = 14;
  // SetUp has already started the manager with the fake's default cell height, so it is started
  // again with 14.
  ASSERT_EQ(wm.WInit(50, 80), 0);
  WindowHandle lower = Open(25, 80, 2, 2, 10, 40);
  WindowHandle upper = Open(25, 80, 5, 10, 9, 29);
  wm.WCursorSize(lower, 1);
  wm.WLocate(lower, 1, 1);
  wm.WCursorSize(upper, 3);
  wm.WLocate(upper, 2, 3);
  wm.WRefresh();
  EXPECT_TRUE(console.cursorVisible);
  EXPECT_EQ(Pos(console.cursorRow, console.cursorCol), Pos(6, 12));
  EXPECT_EQ(Pos(console.cursorFirst, console.cursorLast), Pos(11, 13));

  wm.WCursorSize(upper, 40);  // capped at the cell height
  int size = 0;
  wm.WGetCursorSize(upper, size);
  EXPECT_EQ(size, 14);

  wm.WSetView(upper, 3, 1);  // the cursor's row scrolls out of view
  wm.WRefresh();
  EXPECT_FALSE(console.cursorVisible);

  wm.WSetView(upper, 1, 4);  // its column does
  wm.WRefresh();
  EXPECT_FALSE(console.cursorVisible);

  wm.WSetView(upper, 1, 1);
  // A size of 0 hides the cursor altogether. The window below does not get it while this one is
  // shown.
  wm.WCursorSize(upper, 0);
  wm.WRefresh();
  EXPECT_FALSE(console.cursorVisible);

  wm.WHide(upper, 1);  // the window below takes the cursor
  wm.WRefresh();
  EXPECT_TRUE(console.cursorVisible);
  EXPECT_EQ(Pos(console.cursorRow, console.cursorCol), Pos(2, 2));
  EXPECT_EQ(Pos(console.cursorFirst, console.cursorLast), Pos(13, 13));
}

TEST_F(WindowManagerTest, ShutdownClosesEverythingAndSetsTheUnderline) {
  console.cellHeight = 14;
  ASSERT_EQ(wm.WInit(50, 80), 0);
  Open(25, 80, 1, 1, 25, 80);
  wm.WRefresh();
  const int shows = console.shows;
  wm.WShutdown();
  // The underline is the last two lines of the 14-line cell.
  EXPECT_EQ(Pos(console.cursorFirst, console.cursorLast), Pos(12, 13));
  EXPECT_FALSE(wm.IsOpen(0));
  EXPECT_FALSE(wm.IsOpen(1));
  EXPECT_EQ(wm.StackSlot(0), WindowManager::kEmptySlot);
  EXPECT_TRUE(wm.ScreenImage().empty());
  // After shutdown, refreshing and printing must do nothing, so the number of shows stays as it
  // was.
  wm.WRefresh();
  wm.WPrint(0, "x");
  EXPECT_EQ(console.shows, shows);
}

// ---- Colours ----

TEST_F(WindowManagerTest, ColourAndMonochromeAttributes) {
  struct Case {
    int foreground, background;
    std::uint8_t colour, monochrome;
  };
  // The colour attribute is background * 16 + foreground, with 128 added for blink. A foreground
  // of 16-31 asks for blink, so 31 on 1 is 15 + 16 + 128 = 159; 15 on 9 gives the same, as the 8
  // in the background becomes the blink bit. Monochrome compares the brightness of the two colours
  // instead and keeps only the blink.
  const Case cases[] = {
      {31, 1, 159, 143},                     // blinking white on blue
      {14, 1, 30, 15},                       // bright over a darker background: normal, bright
      {0, 7, 112, 112},                      // darker over lighter: reverse
      {1, 1, 17, 0},                         // the same brightness: invisible
      {4, 2, 36, 112},                       // red (2) against green (3)
      {7, 0, 7, 7},      {15, 9, 159, 143},  // a background of 8-15 sets the blink bit
  };
  WindowHandle h = Open(25, 80, 1, 1, 25, 80);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.foreground << " on " << c.background);
    for (int mono : {0, 1}) {
      wm.WMonochrome(mono);
      wm.WColor(h, c.foreground, c.background);
      // TextAttribute reports the colour value in both modes; the monochrome mapping shows up only
      // in the cells that are written.
      EXPECT_EQ(wm.TextAttribute(h), c.colour);
      // Brings every print back to the cell that is checked.
      wm.WLocate(h, 1, 1);
      wm.WPrint(h, "x");
      EXPECT_EQ(wm.BufferCell(h, 1, 1).attr, mono ? c.monochrome : c.colour);
    }
  }
  // Cells keep the colour they were written in.
  wm.WMonochrome(0);
  wm.WColor(h, 14, 1);
  wm.WPrint(h, "y");
  wm.WColor(h, 7, 0);
  EXPECT_EQ(wm.BufferCell(h, 1, 2).attr, 30);
}

TEST_F(WindowManagerTest, MonochromeMapsFrameTitleShadowAndClear) {
  // Switched on before anything is written, because a printed cell stores the mapped attribute.
  wm.WMonochrome(1);
  WindowHandle h = Open(25, 80, 5, 5, 6, 10);
  wm.WColor(h, 1, 1);
  wm.WClear(h);
  wm.WFrame(h, 1, 14, 1);
  wm.WTitle(h, "Hi", 0, 7);
  wm.WShadow(h, "\xFF", 8, 0);
  wm.WRefresh();
  EXPECT_EQ(ScreenCell(5, 5).attr, 0);    // 1 on 1: invisible
  EXPECT_EQ(ScreenCell(4, 4).attr, 15);   // frame 14 on 1
  EXPECT_EQ(ScreenCell(4, 6).attr, 112);  // title 0 on 7
  EXPECT_EQ(ScreenCell(5, 12).attr, 15);  // shadow 8 on 0: bright
}

// ---- Geometry ----

TEST_F(WindowManagerTest, GeometryOperationsRefuseBadValues) {
  struct Case {
    const char* name;
    std::function<void(WindowManager&)> op;
    Pos position, visible, view, cursor;
  };
  // Window 1: a 25 x 80 buffer shown 10 x 20 at row 3, column 5, its view
  // and cursor at 1, 1; each case says where it ends up differing from that.
  const Pos at{3, 5}, shown{10, 20}, home{1, 1};
  // The last place for a 10 by 20 window is 50 - 10 + 1 = 41, 80 - 20 + 1 = 61, and the last view
  // start in the buffer is 16, 61. WMove and WResize take both values or neither, and a resize is
  // checked against the buffer, not the screen. WSetView and WLocate handle the row first: a bad
  // column loses only the column, but a bad row in WLocate leaves the column unchanged too.
  const Case cases[] = {
      {"move to the last place", [](auto& w) { w.WMove(1, 41, 61); }, {41, 61}, shown, home, home},
      {"move past the bottom", [](auto& w) { w.WMove(1, 42, 61); }, at, shown, home, home},
      {"move past the right", [](auto& w) { w.WMove(1, 41, 62); }, at, shown, home, home},
      {"move to 0", [](auto& w) { w.WMove(1, 0, 5); }, at, shown, home, home},
      {"resize to the buffer", [](auto& w) { w.WResize(1, 25, 80); }, at, {25, 80}, home, home},
      {"resize past the buffer", [](auto& w) { w.WResize(1, 26, 10); }, at, shown, home, home},
      {"resize to 0", [](auto& w) { w.WResize(1, 0, 10); }, at, shown, home, home},
      {"view to the far corner", [](auto& w) { w.WSetView(1, 16, 61); }, at, shown, {16, 61}, home},
      {"view row too far", [](auto& w) { w.WSetView(1, 17, 1); }, at, shown, home, home},
      {"view column too far", [](auto& w) { w.WSetView(1, 16, 62); }, at, shown, {16, 1}, home},
      {"view then resize pulls the view in",
       [](auto& w) {
         // The larger window leaves less of the buffer to scroll over, so the view is pulled back
         // to 25 - 20 + 1 = 6 and 80 - 30 + 1 = 51.
         w.WSetView(1, 16, 61);
         w.WResize(1, 20, 30);
       },
       at,
       {20, 30},
       {6, 51},
       home},
      {"locate", [](auto& w) { w.WLocate(1, 25, 80); }, at, shown, home, {25, 80}},
      {"locate a bad row", [](auto& w) { w.WLocate(1, 26, 2); }, at, shown, home, home},
      {"locate a bad column", [](auto& w) { w.WLocate(1, 5, 81); }, at, shown, home, {5, 1}},
      {"window 0 does not move", [](auto& w) { w.WMove(0, 2, 2); }, at, shown, home, home},
      {"a handle of 16 is ignored", [](auto& w) { w.WMove(16, 2, 2); }, at, shown, home, home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(wm.WInit(50, 80), 0);
    // The operations above name handle 1 directly, so the window must get it in every case.
    ASSERT_EQ(Open(25, 80, 3, 5, 12, 24), 1);
    c.op(wm);
    Pos position, visible, view;
    wm.WGetPosition(1, position.first, position.second);
    wm.WGetVisibleSize(1, visible.first, visible.second);
    wm.WGetView(1, view.first, view.second);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(visible, c.visible);
    EXPECT_EQ(view, c.view);
    EXPECT_EQ(Cursor(1), c.cursor);
    Pos zero;
    wm.WGetPosition(0, zero.first, zero.second);
    EXPECT_EQ(zero, Pos(1, 1));
  }
}

TEST_F(WindowManagerTest, ViewShowsThePartOfTheBufferItStartsAt) {
  WindowHandle h = Open(25, 80, 1, 1, 2, 3);
  for (int r = 1; r <= 4; ++r) {
    wm.WLocate(h, r, 1);
    wm.WPrint(h, std::string(1, static_cast<char>('a' + r - 1)) + "1234");
  }
  // The two visible rows then show buffer rows 3 and 4 from column 2 to 4, which leaves out the
  // leading letters and the final '4'.
  wm.WSetView(h, 3, 2);
  wm.WRefresh();
  EXPECT_EQ(console.Text(1, 1, 4), "123 ");
  EXPECT_EQ(console.Text(2, 1, 4), "123 ");
  EXPECT_EQ(console.Text(3, 1, 1), " ");
}

TEST_F(WindowManagerTest, AWindowRunningOffTheScreenIsCutAtItsEdges) {
  WindowHandle h = Open(25, 80, 41, 61, 50, 80);
  wm.WResize(h, 25, 60);  // the position stays: rows 41-65, columns 61-120
  wm.WFrame(h, 1, 14, 1);
  wm.WShadow(h, "\xB0", 8, 0);
  // Buffer cell (10, 20) lands on the screen's last cell: 41 + 9 = 50 and 61 + 19 = 80. The "Y"
  // beside it would fall in column 81 and is cut, not carried over.
  wm.WLocate(h, 10, 20);
  wm.WPrint(h, "XY");
  wm.WRefresh();
  EXPECT_EQ(ScreenCell(50, 80), (Cell{'X', 7}));
  EXPECT_EQ(ScreenCell(40, 60), (Cell{0xDA, 30}));  // the frame's corner is still on screen
  EXPECT_EQ(wm.ScreenImage().size(), 50u * 80u);
}

TEST_F(WindowManagerTest, QueriesLeaveOutputsAloneForBadHandles) {
  int a = -7, b = -7;
  // One handle below the range, one inside it that is not open, and one just past the last, 15.
  for (WindowHandle h : {-1, 5, 16}) {
    wm.WGetCursor(h, a, b);
    wm.WGetPosition(h, a, b);
    wm.WGetVisibleSize(h, a, b);
    wm.WGetView(h, a, b);
    wm.WGetSize(h, a, b);
    wm.WGetCursorSize(h, a);
  }
  EXPECT_EQ(Pos(a, b), Pos(-7, -7));
  wm.WGetSize(0, a, b);
  EXPECT_EQ(Pos(a, b), Pos(50, 80));
}

// ---- Statuses and memory ----

TEST(WindowManagerStatus, MemoryNeeded) {
  struct Case {
    int rows, cols;
    std::int32_t bytes;
    int status;
  };
  // The need is two bytes a cell plus 16: 25 * 80 * 2 + 16 = 4016. 178 by 184 comes to 65,520 and
  // is accepted, while 179 by 184 comes to 65,888 and is refused. Rows and columns must also lie
  // in 1-255.
  const Case cases[] = {
      {25, 80, 4016, 0}, {50, 80, 8016, 0}, {178, 184, 65'520, 0}, {0, 80, 0, -1},
      {256, 1, 0, -1},   {179, 184, 0, -1}, {1, 0, 0, -1},         {1, 1, 18, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
    std::int32_t bytes = -1;
    int status = 99;
    WindowManager::WMemoryNeeded(c.rows, c.cols, bytes, status);
    EXPECT_EQ(status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(bytes, c.bytes);
    }
  }
}

TEST(WindowManagerStatus, InitStatuses) {
  FakeConsole console;
  WindowManager wm(console);
  WindowHandle h = 42;
  EXPECT_EQ(wm.WOpen(5, 5, 1, 1, 5, 5, h), 3);  // no screen yet
  EXPECT_EQ(wm.WInitReserved(0, 80), -1);
  EXPECT_EQ(wm.WInitReserved(181, 181), -1);
  EXPECT_EQ(wm.WInit(0, 80), 1);
  EXPECT_EQ(wm.WInit(80, 256), 1);
  EXPECT_EQ(wm.WInit(200, 200), 3);
  // Kept on only round the call, with the result stored, because the test framework's own checks
  // may allocate.
  allocation_counter::FailAll(true);
  const int noMemory = wm.WInit(50, 80);
  allocation_counter::FailAll(false);
  EXPECT_EQ(noMemory, 2);
  // A failed start leaves no background window, so a refresh shows nothing, and a later start can
  // still succeed.
  EXPECT_FALSE(wm.IsOpen(0));
  wm.WRefresh();
  EXPECT_EQ(console.shows, 0);
  EXPECT_EQ(h, 42);
  EXPECT_EQ(wm.WInitReserved(50, 80), 0);
  EXPECT_TRUE(wm.IsOpen(0));
  EXPECT_EQ(wm.StackSlot(0), 0);
  EXPECT_EQ(wm.StackSlot(1), WindowManager::kEmptySlot);
}

TEST_F(WindowManagerTest, OpenStatuses) {
  struct Case {
    const char* name;
    int rows, cols, top, left, bottom, right;
    int reserved, plain;
  };
  // WOpenReserved answers -1 when the buffer size itself is unusable, where WOpen tells a bad
  // value (2) from too many bytes (4). A bad visible area gives 2 from both.
  const Case cases[] = {
      {"a value of 0", 0, 80, 1, 1, 25, 80, -1, 2},
      {"a value of 256", 25, 80, 1, 1, 25, 256, 2, 2},
      {"bottom above top", 25, 80, 5, 1, 4, 80, 2, 2},
      {"right left of left", 25, 80, 1, 5, 25, 4, 2, 2},
      {"too many bytes", 181, 181, 1, 1, 2, 2, -1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowHandle h = 42;
    EXPECT_EQ(wm.WOpenReserved(c.rows, c.cols, c.top, c.left, c.bottom, c.right, h), c.reserved);
    EXPECT_EQ(wm.WOpen(c.rows, c.cols, c.top, c.left, c.bottom, c.right, h), c.plain);
    // A refused open must leave the caller's handle alone and add nothing to the stack.
    EXPECT_EQ(h, 42);
    EXPECT_EQ(wm.WTopmost(), 0);
  }
  WindowHandle h = 42;
  allocation_counter::FailAll(true);
  const int noMemory = wm.WOpen(25, 80, 1, 1, 25, 80, h);
  allocation_counter::FailAll(false);
  EXPECT_EQ(noMemory, 3);
  EXPECT_FALSE(wm.IsOpen(1));
  EXPECT_EQ(wm.StackSlot(1), WindowManager::kEmptySlot);
}

TEST_F(WindowManagerTest, PrintingScrollingAndRefreshAllocateNothing) {
  for (int i = 0; i < 3; ++i) Open(25, 80, 1, 1, 24, 79);
  wm.WFrame(2, 2, 14, 1);
  wm.WShadow(2, "\xFF", 8, 0);
  wm.WTitle(2, std::string(70, 't'), 15, 4);
  // Counted from here, so the memory taken by opening the windows and setting them up is left out.
  const long before = allocation_counter::Count();
  // Sixty lines overrun the 25-row buffer, and each also holds a tab, a carriage return and a line
  // feed, so the control codes are covered too.
  for (int i = 0; i < 60; ++i) wm.WPrintLine(2, "a line that scrolls\tthe buffer\r\n");
  wm.WClear(2);
  wm.WRefresh();
  wm.WTitle(2, "a shorter title", 15, 4);
  EXPECT_EQ(allocation_counter::Count() - before, 0);
}

}  // namespace
