#include <gtest/gtest.h>

#include <string>

#include "frame/screens.h"
#include "modem/modem_desk.h"
#include "toolkit/scan_codes.h"

namespace {

// Window 1 of the keypad opens at screen row 2, column 41.
constexpr int kTop = 2, kLeft = 41;

// Box characters as plain ones, so that the picture reads in the source.
std::string Plain(std::string row) {
  for (char& c : row) {
    switch (static_cast<unsigned char>(c)) {
      case 0xC9: case 0xBB: case 0xC8: case 0xBC: c = '#'; break;
      case 0xDA: case 0xBF: case 0xC0: case 0xD9: c = '+'; break;
      case 0xCD: c = '='; break;
      case 0xC4: c = '-'; break;
      case 0xBA: case 0xB3: c = '|'; break;
      default: break;
    }
  }
  return row;
}

class Keypad : public ModemDesk {
 protected:
  std::string Window(int row) const { return Plain(screen.Text(kTop + row - 1, kLeft, 39)); }
  std::string Display() const { return screen.Text(kTop + 1, kLeft + 4, 31); }
  // Types `keys` on the keypad, then leaves with Esc.
  Next TypeAndLeave(const std::string& keys) {
    screen.Type(keys);
    screen.Press(27);
    return ManualDial(*desk);
  }
};

TEST_F(Keypad, Drawing) {
  TypeAndLeave("");
  const char* picture[23] = {
      "   #===============================#   ",
      "   |                               |   ",
      "   #===============================#   ",
      "       +-----+  +-----+  +-----+       ",
      "       |     |  | ABC |  | DEF |       ",
      "       |  1  |  |  2  |  |  3  |       ",
      "       +-----+  +-----+  +-----+       ",
      "       +-----+  +-----+  +-----+       ",
      "       | GHI |  | JKL |  | MNO |       ",
      "       |  4  |  |  5  |  |  6  |       ",
      "       +-----+  +-----+  +-----+       ",
      "       +-----+  +-----+  +-----+       ",
      "       | PRS |  | TUV |  | WXY |       ",
      "       |  7  |  |  8  |  |  9  |       ",
      "       +-----+  +-----+  +-----+       ",
      "       +-----+  +-----+  +-----+       ",
      "       |     |  | OPR |  |     |       ",
      "       |  *  |  |  0  |  |  #  |       ",
      "       +-----+  +-----+  +-----+       ",
      "           , - 2 Second Delay          ",
      "       Del - Restart   Esc - Exit      ",
      "      Backspace - Erase Last Digit     ",
      "  Enter - Dial  Tab - Dial With Prefix ",
  };
  // The last shown frame is the main screen again; look at the keypad's.
  ASSERT_GE(screen.frames.size(), 2u);
  const auto& frame = screen.frames[screen.frames.size() - 2];
  for (int r = 1; r <= 23; ++r)
    EXPECT_EQ(Plain(frame[kTop + r - 2].substr(kLeft - 1, 39)), picture[r - 1]) << "row " << r;
  // The yellow double frame around it, colours of labels and legend.
  EXPECT_EQ(static_cast<unsigned char>(frame[kTop - 2][kLeft - 2]), 0xC9);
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
    screen.frames.clear();
    screen.Type(c.keys);
    screen.Press(13);
    screen.Press(27);  // leaves the DIALER window
    EXPECT_TRUE(ManualDial(*desk).Is(Next::Kind::kCommandLoop)) << c.keys;
    EXPECT_EQ(desk->manualNumber, c.number) << c.keys;
    EXPECT_EQ(desk->dialMode, 1) << c.keys;
    // Shown right-aligned, its last character at column 34, in light green.
    const std::string n = c.number;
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
  ManualDial(*desk);
  EXPECT_EQ(desk->dialMode, 2);
  EXPECT_TRUE(screen.ShowedInRow(5, "Ready to Dial: Manual Dial"));
}

TEST_F(Keypad, LimitBackspaceAndDel) {
  screen.Type(std::string(30, '1'));
  EXPECT_TRUE(TypeAndLeave("").Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(desk->manualNumber, std::string(29, '1'));

  screen.Type(std::string(30, '1'));
  screen.Press(8);
  screen.Type("29");
  TypeAndLeave("");
  EXPECT_EQ(desk->manualNumber, std::string(28, '1') + "2");

  screen.Type("123");
  screen.PressExtended(scan::kDel);
  screen.Press(8);  // nothing left to erase
  screen.Type("4");
  TypeAndLeave("");
  EXPECT_EQ(desk->manualNumber, "4");

  screen.Type("123");
  screen.PressExtended(scan::kDel);
  TypeAndLeave("");
  EXPECT_EQ(desk->manualNumber, "");
  const auto& frame = screen.frames[screen.frames.size() - 2];
  EXPECT_EQ(Plain(frame[kTop].substr(kLeft - 1, 39)), "   |                               |   ");
}

TEST_F(Keypad, MovesOnlySideways) {
  for (int i = 0; i < 50; ++i) screen.PressExtended(scan::kLeft);
  screen.PressExtended(scan::kUp);
  screen.PressExtended(scan::kDown);
  TypeAndLeave("");
  EXPECT_EQ(desk->popup.column, 2);
  EXPECT_EQ(desk->popup.row, 2);
  for (int i = 0; i < 50; ++i) screen.PressExtended(scan::kRight);
  screen.PressExtended(scan::kDown);
  screen.Type("7");
  TypeAndLeave("");
  EXPECT_EQ(desk->popup.column, 41);
  EXPECT_EQ(desk->popup.row, 2);
  EXPECT_EQ(desk->manualNumber, "7");
}

}  // namespace
