/*
 * Drives the on-screen telephone keypad with keys queued on the fake screen, then checks the
 * recorded frames and what is left in the desk. The keys must be queued before ManualDial runs and
 * must end with one that leaves, since waiting on an empty queue finally throws. Escape leaves the
 * keypad itself. After Enter or Tab on a number, Follow carries on into the DIALER window, which
 * needs an Escape of its own. The number and dial mode are read from desk->call, where they remain
 * after the screen is gone.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "codes/scan_codes.h"
#include "modem/modem_desk.h"
#include "modem/screens.h"

namespace {

// Window 1 of the keypad opens at screen row 2, column 41.
constexpr int kTop = 2, kLeft = 41;

// Box characters as plain ones, so that the picture reads in the source.
std::string Plain(std::string row) {
  static constexpr std::pair<unsigned char, char> kPlain[] = {
      {0xC9, '#'}, {0xBB, '#'}, {0xC8, '#'}, {0xBC, '#'}, {0xDA, '+'}, {0xBF, '+'},
      {0xC0, '+'}, {0xD9, '+'}, {0xCD, '='}, {0xC4, '-'}, {0xBA, '|'}, {0xB3, '|'},
  };
  // The cast matters where char is signed: 0xC9 would then be negative and match nothing in the
  // table. Going on through the table after a match is harmless, because the replacements are
  // ASCII and every code looked for is above 0x7F.
  for (char& c : row)
    for (const auto& [from, to] : kPlain)
      if (static_cast<unsigned char>(c) == from) c = to;
  return row;
}

class Keypad : public ModemDesk {
 protected:
  // Rows count from 1 at the top of the window, so row 1 is screen row 2.
  std::string Window(int row) const { return Plain(screen.Text(kTop + row - 1, kLeft, 39)); }
  std::string Display() const { return screen.Text(kTop + 1, kLeft + 4, 31); }
  // Types `keys` on the keypad, then leaves with Esc.
  Next TypeAndLeave(const std::string& keys) {
    // With empty `keys` only the Escape is added, after whatever the test has queued itself, such
    // as Del or the arrows.
    screen.Type(keys);
    screen.Press(27);
    return Follow(ManualDial(*desk));
  }
};

TEST_F(Keypad, Drawing) {
  // Looked at while it waits for keys: the fake gives up then.
  screen.patience = 5;
  EXPECT_THROW(ManualDial(*desk), std::runtime_error);
  const char* picture[23] = {
      "   #===============================#   ", "   |                               |   ",
      "   #===============================#   ", "       +-----+  +-----+  +-----+       ",
      "       |     |  | ABC |  | DEF |       ", "       |  1  |  |  2  |  |  3  |       ",
      "       +-----+  +-----+  +-----+       ", "       +-----+  +-----+  +-----+       ",
      "       | GHI |  | JKL |  | MNO |       ", "       |  4  |  |  5  |  |  6  |       ",
      "       +-----+  +-----+  +-----+       ", "       +-----+  +-----+  +-----+       ",
      "       | PRS |  | TUV |  | WXY |       ", "       |  7  |  |  8  |  |  9  |       ",
      "       +-----+  +-----+  +-----+       ", "       +-----+  +-----+  +-----+       ",
      "       |     |  | OPR |  |     |       ", "       |  *  |  |  0  |  |  #  |       ",
      "       +-----+  +-----+  +-----+       ", "           , - 2 Second Delay          ",
      "       Del - Restart   Esc - Exit      ", "      Backspace - Erase Last Digit     ",
      "  Enter - Dial  Tab - Dial With Prefix ",
  };
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(Window(r), picture[r - 1]) << "row " << r;
  EXPECT_EQ(screen.At(kTop - 1, kLeft - 1).ch, 0xC9);  // the double frame, yellow
  EXPECT_EQ(screen.AttrAt(kTop - 1, kLeft - 1), 0x0E);
  EXPECT_EQ(screen.AttrAt(kTop, kLeft + 3), 0x07);       // the display's box
  EXPECT_EQ(screen.AttrAt(kTop + 4, kLeft + 18), 0x0F);  // ABC
  EXPECT_EQ(screen.AttrAt(kTop + 5, kLeft + 19), 0x0F);  // 2
  // The legend: every key name light cyan, every description white.
  struct Piece {
    // Row and column count from 1 inside the window, hence the - 1 on each below: the comma at row
    // 20, column 12 is screen row 21, column 52.
    int row, column, width, attr;
  } legend[] = {
      {20, 12, 1, 0x0B}, {20, 14, 16, 0x0F}, {21, 8, 3, 0x0B},  {21, 12, 9, 0x0F},
      {21, 24, 3, 0x0B}, {21, 28, 6, 0x0F},  {22, 7, 9, 0x0B},  {22, 17, 18, 0x0F},
      {23, 3, 5, 0x0B},  {23, 9, 6, 0x0F},   {23, 17, 3, 0x0B}, {23, 21, 18, 0x0F},
  };
  for (const Piece& p : legend)
    for (int c = p.column; c < p.column + p.width; ++c)
      EXPECT_EQ(screen.AttrAt(kTop + p.row - 1, kLeft + c - 1), p.attr)
          << "row " << p.row << " column " << c;
}

TEST_F(Keypad, TypedKeysBecomeTheNumber) {
  struct Case {
    const char* keys;
    const char* number;
  };
  const Case cases[] = {
      {"CALL", "2255"},
      {"call", "2255"},
      {"Qz 1*#,9-", "71*#,9"},
      {"ADGJMPTW", "23456789"},
  };
  for (const Case& c : cases) {
    // Two cases expect 2255, so frames kept from the first would let the second pass without
    // showing anything.
    screen.frames.clear();
    screen.Type(c.keys);
    screen.Press(13);
    screen.Press(27);  // leaves the DIALER window
    EXPECT_TRUE(Follow(ManualDial(*desk)).Is(Next::Kind::kCommandLoop)) << c.keys;
    // Q counts as 7 though its key shows only PRS, while z, the blank and the dash add nothing.
    // The second 2255 also shows that each run starts with an empty number.
    EXPECT_EQ(desk->call.manualNumber, c.number) << c.keys;
    EXPECT_EQ(desk->call.dialMode, CallMode::kManual) << c.keys;
    // Shown right-aligned, its last character at column 34, in light green.
    const std::string n = c.number;
    // For 2255 the text starts at window column 31 and ends at 34; a blank at 35 and the box's
    // right side at 36 follow.
    EXPECT_TRUE(screen.Showed(kTop + 1, kLeft + 34 - static_cast<int>(n.size()), n + " \xBA"))
        << c.keys;
  }
}

TEST_F(Keypad, TabDialsWithPrefixEnterOnEmptyDoesNothing) {
  screen.Press(13);  // empty: ignored
  screen.Press(9);   // empty: ignored
  EXPECT_TRUE(TypeAndLeave("").Is(Next::Kind::kCommandLoop));
  EXPECT_FALSE(screen.ShowedInRow(kTop + 3, "Ready to Dial"));

  screen.Type("55");
  screen.Press(9);
  screen.Press(27);
  Follow(ManualDial(*desk));
  EXPECT_EQ(desk->call.dialMode, CallMode::kManualWithPrefix);
  EXPECT_TRUE(screen.ShowedInRow(5, "Ready to Dial: Manual Dial"));
}

TEST_F(Keypad, LimitBackspaceAndDel) {
  // The number holds at most 29 characters, so the thirtieth 1 is dropped.
  screen.Type(std::string(30, '1'));
  EXPECT_TRUE(TypeAndLeave("").Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(desk->call.manualNumber, std::string(29, '1'));

  // Again 29 are kept; Backspace leaves 28, the 2 fills the last place and the 9 is refused.
  screen.Type(std::string(30, '1'));
  screen.Press(8);
  screen.Type("29");
  TypeAndLeave("");
  EXPECT_EQ(desk->call.manualNumber, std::string(28, '1') + "2");

  screen.Type("123");
  screen.PressExtended(scan::kDel);
  screen.Press(8);  // nothing left to erase
  screen.Type("4");
  TypeAndLeave("");
  EXPECT_EQ(desk->call.manualNumber, "4");

  screen.Type("123");
  screen.PressExtended(scan::kDel);
  TypeAndLeave("");
  EXPECT_EQ(desk->call.manualNumber, "");
  // Frames are indexed from 0, so [kTop] is screen row 3, the display's row, and kLeft - 1 is the
  // window's first column. This frame must still show the keypad, with its display emptied by Del.
  const auto& frame = screen.frames[screen.frames.size() - 2];
  EXPECT_EQ(Plain(frame[kTop].substr(kLeft - 1, 39)), "   |                               |   ");
}

TEST_F(Keypad, MovesOnlySideways) {
  // Fifty presses are more than the 39 columns between 41 and 2, so the window has to stop at its
  // limit.
  for (int i = 0; i < 50; ++i) screen.PressExtended(scan::kLeft);
  screen.PressExtended(scan::kUp);
  screen.PressExtended(scan::kDown);
  TypeAndLeave("");
  EXPECT_EQ(desk->popup.placement.column, 2);
  EXPECT_EQ(desk->popup.placement.row, 2);
  for (int i = 0; i < 50; ++i) screen.PressExtended(scan::kRight);
  screen.PressExtended(scan::kDown);
  // Typing after the moves shows that the arrows leave the number entry working.
  screen.Type("7");
  TypeAndLeave("");
  EXPECT_EQ(desk->popup.placement.column, 41);
  EXPECT_EQ(desk->popup.placement.row, 2);
  EXPECT_EQ(desk->call.manualNumber, "7");
}

}  // namespace
