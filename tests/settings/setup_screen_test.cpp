#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "codes/scan_codes.h"
#include "directory/main_list.h"
#include "modem/modem_desk.h"
#include "settings/screens.h"

namespace {

// The setup window opens at screen row 4, column 15, 19 x 51.
constexpr int kTop = 4, kLeft = 15;

// The row helpers assume the window at kTop, kLeft, so they don't fit a test that has moved it
// with the arrows.
class SetupScreenTest : public ModemDesk {
 protected:
  // Runs the screen over `keys` and one last Escape or other leave key.
  Next Run(const std::string& keys, int leave = 27) {
    // Keys a test queued before calling Run come first, which is why many tests press keys
    // themselves and then call Run with an empty string.
    screen.Type(keys);
    screen.Press(leave);
    const Next next = SetupScreen(*desk);
    // S and U go on with the modem's set-up, as the driver runs it.
    return next.Is(Next::Kind::kModemSetup) ? Follow(next) : next;
  }
  // The setup window's row `row` as the last frame with it open showed it.
  std::string WindowRow(int row) const {
    // Goes backwards because the newest frames may already show the window closed. The title marks
    // an open window and sits one row above the text. Frames count from 0 and screen rows from 1,
    // so window row 1 is screen row 4 and index 3.
    for (auto f = screen.frames.rbegin(); f != screen.frames.rend(); ++f)
      if ((*f)[kTop - 2].find(" SETUP MENU ") != std::string::npos)
        return (*f)[kTop + row - 2].substr(kLeft - 1, 51);
    // With an empty row, substr in Value throws std::out_of_range for a column above 1, so a
    // window that was never drawn ends the test there.
    return {};
  }
  // Columns count from 1 inside the window. The values start in column 41: Value(10, 41, 6) is
  // "COM 2:" with the defaults.
  std::string Value(int row, int column, int width) const {
    return WindowRow(row).substr(column - 1, width);
  }
};

TEST_F(SetupScreenTest, OpeningLayoutWithTheDefaults) {
  EXPECT_TRUE(Run("").Is(Next::Kind::kDrawList));
  const char* picture[19] = {
      " F2 - Screen Lines Color                YELLOW     ",
      " F3 - Screen Background Color           BLACK      ",
      " F4 - Title Text Color                  LT-WHITE   ",
      " F5 - Title Background Color            BLUE       ",
      " F6 - Highlight Text Color              LT-CYAN    ",
      " F7 - Highlight Background Color        BLACK      ",
      " F8 - Normal Text Color                 LT-WHITE   ",
      " F9 - Normal Text Background Color      BLACK      ",
      "                                                   ",
      " Modem Connected To COM 1:, 2:, 3:, 4:  COM 2:     ",
      " Log All Calls To Disk Yes or No        YES        ",
      " Tone or Pulse Dial                     TONE       ",
      " Modem Wait (Seconds) Before Hangup +-  10         ",
      " Command Delay (X 10 Milliseconds)  <>  10         ",
      " Volume of Modem Speaker                High       ",
      " TAB - Select Modem Speed In BPS        300        ",
      " Dial Prefix:                                      ",
      " Modem Setup:                                      ",
      " Save     Use     Escape-Restore Original Settings ",
  };
  for (int r = 1; r <= 19; ++r) EXPECT_EQ(WindowRow(r), picture[r - 1]) << "row " << r;
  // The title is part of the frame, so it is looked for one row above the window's first text row.
  const std::string title = std::string(18, '\xCD') + " SETUP MENU ";
  EXPECT_TRUE(screen.ShowedInRow(kTop - 1, title));
}

TEST_F(SetupScreenTest, TheDeviceOfThePortShowsAboveIt) {
  FakeSerialPort port;
  const std::string longPath = "/dev/serial/by-id/usb-Example_56K_USB_Modem_0123456789-if00";
  port.devices = {{"/dev/ttyS0", "RINGDECK_COM1"},
                  {"/dev/ttyS1", "RINGDECK_COM2"},
                  {"/dev/ttyACM0", "RINGDECK_COM3"},
                  {longPath, "RINGDECK_COM4"}};
  UsePort(port);
  screen.patience = 5;  // looked at while the screen waits for keys
  EXPECT_THROW(SetupScreen(*desk), std::runtime_error);
  EXPECT_EQ(WindowRow(9), " Device /dev/ttyS1 (RINGDECK_COM2)                 ");
  EXPECT_EQ(screen.AttrAt(kTop + 8, kLeft + 1), ColourAttr(11, 0));   // "Device"
  EXPECT_EQ(screen.AttrAt(kTop + 8, kLeft + 8), ColourAttr(15, 0));   // the path
  EXPECT_EQ(screen.AttrAt(kTop + 8, kLeft + 19), ColourAttr(11, 0));  // the setting
  screen.patience = 2'000'000;
  UsePort(port);
  // It follows the port; a path too long for the row loses its middle,
  // never the setting's name.
  Run("3");
  EXPECT_EQ(WindowRow(9), " Device /dev/ttyACM0 (RINGDECK_COM3)               ");
  Run("4");
  EXPECT_EQ(WindowRow(9), " Device /dev/se..._0123456789-if00 (RINGDECK_COM4) ");
  // A port outside 1-4, from an edited CONFDAT.DAT, has no device.
  desk->settings.comPort = 7;
  Run("");
  EXPECT_EQ(WindowRow(9), std::string(51, ' '));
}

TEST_F(SetupScreenTest, ControlBytesInTheTextsShowAsGlyphs) {
  // An edited CONFDAT.DAT: a form feed, a bell and a tab in the dial prefix.
  desk->settings.dialPrefix = "AT\fX\aY\tZ";
  EXPECT_TRUE(Run("").Is(Next::Kind::kDrawList));
  // An intact first row shows that the form feed did not act on the screen.
  EXPECT_EQ(WindowRow(1), " F2 - Screen Lines Color                YELLOW     ");
  // Each control byte takes one cell: 14 for the label, 8 for the text and 1 blank make 23.
  EXPECT_EQ(Value(17, 1, 23), " Dial Prefix: AT\fX\aY\tZ ");
  EXPECT_EQ(desk->settings.dialPrefix, "AT\fX\aY\tZ");
}

TEST_F(SetupScreenTest, LabelColours) {
  // Looked at while the screen waits for keys: the fake gives up then.
  screen.patience = 5;
  EXPECT_THROW(SetupScreen(*desk), std::runtime_error);
  // The high half of an attribute is the background and the low half the text colour, so 0x1F is
  // 15 on 1.
  EXPECT_EQ(screen.AttrAt(kTop + 9, kLeft + 1), 0x0B);    // "Modem Connected" light cyan
  EXPECT_EQ(screen.AttrAt(kTop + 9, kLeft + 24), 0x1F);   // "1" white on blue
  EXPECT_EQ(screen.AttrAt(kTop + 18, kLeft + 18), 0x1F);  // "Escape-"
  EXPECT_EQ(screen.AttrAt(kTop + 18, kLeft + 25), 0x0B);  // "Restore Original Settings"
  EXPECT_EQ(screen.AttrAt(kTop, kLeft + 1), 0x0F);        // "F2"
  EXPECT_EQ(screen.AttrAt(kTop, kLeft + 40), 0x0F);       // its value
}

TEST_F(SetupScreenTest, ColourCyclingSkipsThePairAndWraps) {
  struct Case {
    int fKey;
    ColourScheme start;
    // A member pointer lets one loop check whichever colour the key changes.
    std::int16_t ColourScheme::*field;
    int expected;
  };
  // A key steps its colour up by one, past values that would hide text, and wraps to 0 after 15
  // for text or 7 for a background. With 4 on 5, F8 skips 5 and lands on 6. The normal pair is
  // also kept apart in the text colour's low three bits: with text 9, background 1 is skipped and
  // 0 goes to 2.
  const ColourScheme d{.normalFg = 4, .normalBg = 5};
  const Case cases[] = {
      // 7 is the pair, 8 is past the top
      {scan::kF3, {.linesFg = 7, .screenBg = 6}, &ColourScheme::screenBg, 0},
      {scan::kF2, {.linesFg = 15, .screenBg = 0}, &ColourScheme::linesFg, 1},  // 0 is the pair
      // a background stops at 7
      {scan::kF5, {.titleFg = 3, .titleBg = 7}, &ColourScheme::titleBg, 0},
      {scan::kF8, d, &ColourScheme::normalFg, 6},  // 5 is the pair
      {scan::kF9, d, &ColourScheme::normalBg, 6},
      {scan::kF6, ColourScheme{}, &ColourScheme::highlightFg, 12},
      {scan::kF7, ColourScheme{}, &ColourScheme::highlightBg, 1},
      {scan::kF4, ColourScheme{}, &ColourScheme::titleFg, 0},
      // 15 on 7 would hide the list's selection bar (7 on 7)
      {scan::kF8, {.normalFg = 14, .normalBg = 7}, &ColourScheme::normalFg, 0},
      {scan::kF9, {.normalFg = 15, .normalBg = 6}, &ColourScheme::normalBg, 0},
      {scan::kF9, {.normalFg = 9, .normalBg = 0}, &ColourScheme::normalBg, 2},
  };
  for (const Case& k : cases) {
    desk->settings.colours = k.start;
    screen.PressExtended(k.fKey);
    // Leaving with U keeps the new colour; Escape would put the old one back before the check.
    Run("", 'U');
    // The scan codes of F1 to F10 start at 59, so taking off 58 gives the key's number for the
    // message.
    EXPECT_EQ(desk->settings.colours.*k.field, k.expected) << "F" << k.fKey - 58;
  }
}

TEST_F(SetupScreenTest, ColourChangeRepaintsTheMainScreenAtOnce) {
  EXPECT_EQ(screen.AttrAt(1, 1), 0x0E);  // the frame: yellow on black
  screen.PressExtended(scan::kF2);
  screen.PressExtended(scan::kF3);
  screen.patience = 5;
  EXPECT_THROW(SetupScreen(*desk), std::runtime_error);
  // F2 took the lines from 14 to 15 and F3 the background from 0 to 1, which makes 0x1F.
  EXPECT_EQ(screen.AttrAt(1, 1), 0x1F);  // white on blue, the setup window still open
  EXPECT_EQ(screen.Text(kTop + 1, kLeft + 40, 10), "BLUE      ");
  EXPECT_EQ(screen.Text(kTop, kLeft + 40, 10), "LT-WHITE  ");
}

TEST_F(SetupScreenTest, EscapeRestoresTheColoursOnScreen) {
  screen.PressExtended(scan::kF2);
  screen.PressExtended(scan::kF9);
  EXPECT_TRUE(Run("").Is(Next::Kind::kDrawList));
  EXPECT_EQ(desk->settings.colours, ColourScheme{});
  // Checks the repaint as well as the setting: the main screen's frame must be drawn again in the
  // restored colours.
  EXPECT_EQ(screen.AttrAt(1, 1), 0x0E);
  EXPECT_TRUE(desk->wm.IsHidden(1));
}

TEST_F(SetupScreenTest, ValuesKeepTheirLimits) {
  struct Case {
    const char* keys;
    int wait, delay;          // at the start
    int wantWait, wantDelay;  // after the keys
    int row;
    const char* shown;
  };
  // The wait stays within 0 to 60 and the delay within 0 to 99. A step at a limit does nothing:
  // "-_" takes 1 to 0 and leaves it there. The last row presses no value key, so 75 and -3 are
  // brought into range by the screen itself.
  const Case cases[] = {
      {"+", 60, 10, 60, 10, 13, " 60 "}, {"-_", 1, 10, 0, 10, 13, " 0  "},
      {"=", 10, 10, 11, 10, 13, " 11 "}, {">.", 10, 98, 10, 99, 14, " 99 "},
      {"<,", 10, 1, 10, 0, 14, " 0  "},  {"", 75, -3, 60, 0, 13, " 60 "},
  };
  for (const Case& c : cases) {
    desk->settings.hangupWait = static_cast<std::int16_t>(c.wait);
    desk->settings.commandDelay = static_cast<std::int16_t>(c.delay);
    Run(c.keys, 'U');
    EXPECT_EQ(desk->settings.hangupWait, c.wantWait) << c.keys;
    EXPECT_EQ(desk->settings.commandDelay, c.wantDelay) << c.keys;
    // Starts one column before the value, so the blanks on both sides are checked too.
    EXPECT_EQ(Value(c.row, 40, 4), c.shown) << c.keys;
  }
}

TEST_F(SetupScreenTest, SingleKeyValues) {
  desk->settings.speakerVolume = 3;
  // One Tab per Run, each going on from the speed the last one kept, so the order of the rows
  // matters. The blanks after "300" must cover the last digit of "9600".
  const std::pair<int, const char*> speeds[] = {
      {1200, "1200 "}, {2400, "2400 "}, {9600, "9600 "}, {300, "300  "}};
  for (const auto& [speed, shown] : speeds) {
    Run("\t", 'u');
    EXPECT_EQ(desk->settings.modemSpeed, speed);
    EXPECT_EQ(Value(16, 41, 5), shown);
  }

  // Volume 3 is the top and wraps to 0, shown as "Off".
  Run("v5p", 'U');
  EXPECT_EQ(desk->settings.speakerVolume, 0);
  EXPECT_EQ(Value(15, 41, 4), "Off ");
  EXPECT_EQ(desk->settings.comPort, 2);  // 5 is no port
  EXPECT_EQ(Value(12, 41, 5), "PULSE");

  Run("3nT", 'U');
  EXPECT_EQ(desk->settings.comPort, 3);
  EXPECT_EQ(Value(10, 41, 6), "COM 3:");
  // "No" is stored as 2, not 0.
  EXPECT_EQ(desk->settings.logCalls, 2);
  EXPECT_EQ(Value(11, 41, 3), "NO ");
  EXPECT_EQ(desk->settings.toneDial, 1);
}

TEST_F(SetupScreenTest, EditingTheTexts) {
  desk->settings.dialPrefix = "ATDT";
  // The edit starts with the old text in place and the typing goes behind it.
  screen.Type("D9,x");
  screen.Press(13);
  screen.Type("m");
  screen.Type("atx4");
  // Ends the edit of the set-up string and drops "atx4"; the screen itself stays open for the U
  // that follows.
  screen.Press(27);
  Run("", 'U');
  // Capitals come with Enter: while editing, the text still shows as typed, "ATDT9,x".
  EXPECT_EQ(desk->settings.dialPrefix, "ATDT9,X");
  EXPECT_EQ(desk->settings.modemSetupString, "");
  EXPECT_EQ(Value(17, 15, 31), "ATDT9,X" + std::string(24, ' '));
  // The edit ran over the value: window 3 lay on row 17 from column 15.
  EXPECT_TRUE(screen.Showed(kTop + 16, kLeft + 14, "ATDT9,x"));
  EXPECT_TRUE(desk->wm.IsHidden(3));
}

TEST_F(SetupScreenTest, EscapeRestoresEverything) {
  const Settings before = desk->settings;
  screen.Type("4n+\t");
  screen.Type("Dabc");
  // Enter closes the edit first, so that the Escape from Run reaches the setup screen and not the
  // text field.
  screen.Press(13);
  EXPECT_TRUE(Run("").Is(Next::Kind::kDrawList));
  // Comparing the whole struct also covers fields that no key here touches.
  EXPECT_EQ(desk->settings, before);
}

TEST_F(SetupScreenTest, SaveSetsUpTheModemAndWritesTheFile) {
  screen.Type("3+");
  screen.Type("Datdt9,");
  screen.Press(13);
  // Tab, which takes the speed from 300 to 1200.
  screen.Press(9);
  Next next = Run("", 'S');
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  EXPECT_TRUE(screen.Showed(kTop + 7, kLeft + 16, "Saving CONFDAT.DAT"));
  EXPECT_EQ(serial.openedPort, 3);
  EXPECT_EQ(serial.openedSpeed, 1200);
  // The speaker line comes first. The set-up string is empty, so its line is a bare line end, and
  // AT follows.
  EXPECT_EQ(serial.sent, "ATM1L3\r\n\r\nAT\r\n");
  // Numbers fill zones of 14 columns, with a leading blank for the sign. The empty set-up string
  // is written as "none". The 11 before the dial prefix is the wait after one "+". Adjacent
  // literals join, so the "1" and "0" split over two lines are one 10.
  EXPECT_EQ(ReadFile("CONFDAT.DAT"),
            " 14            0             15            1             15           "
            " 0             11            0             3             1            "
            " 1             11           ATDT9,\r              none\r               1"
            "0            3             1200 \r\n");
}

TEST_F(SetupScreenTest, SavedTextsReadBackAsTheyWereSaved) {
  // A prefix that starts with a comma keeps it through every save and
  // start; leading blanks, which the file cannot hold, are not kept at all.
  desk->settings.dialPrefix.clear();
  screen.Type("D,atdt9,");
  screen.Press(13);
  screen.Type("m  at&f ");
  screen.Press(13);
  Run("", 'S');
  EXPECT_EQ(desk->settings.dialPrefix, ",ATDT9,");
  EXPECT_EQ(desk->settings.modemSetupString, "AT&F ");
  const std::string saved = ReadFile("CONFDAT.DAT");
  for (int start = 0; start < 3; ++start) {
    Settings loaded = LoadSettingsFile(dir, false, 300);
    EXPECT_EQ(loaded, desk->settings);
    ASSERT_TRUE(SaveSettingsFile(dir, loaded));
    EXPECT_EQ(ReadFile("CONFDAT.DAT"), saved);
  }
}

TEST_F(SetupScreenTest, UseSetsUpTheModemWithoutSaving) {
  EXPECT_TRUE(Run("4", 'U').Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(serial.openedPort, 4);
  EXPECT_FALSE(FileExists("CONFDAT.DAT"));
  EXPECT_TRUE(desk->wm.IsHidden(1));
}

TEST_F(SetupScreenTest, ModemThatDoesNotRespondOnSaveSavesNothing) {
  serial.failOpen = true;
  EXPECT_TRUE(Run("", 'S').Is(Next::Kind::kModemNotResponding));
  // The file is written after the modem has answered, so a failed open leaves none behind.
  EXPECT_FALSE(FileExists("CONFDAT.DAT"));
}

TEST_F(SetupScreenTest, ArrowsMoveTheWindowWithinItsBounds) {
  for (int i = 0; i < 20; ++i) screen.PressExtended(scan::kLeft);
  for (int i = 0; i < 20; ++i) screen.PressExtended(scan::kUp);
  Run("", 'U');
  EXPECT_EQ(desk->popup.placement.column, 2);
  EXPECT_EQ(desk->popup.placement.row, 2);
  for (int i = 0; i < 40; ++i) screen.PressExtended(scan::kRight);
  for (int i = 0; i < 20; ++i) screen.PressExtended(scan::kDown);
  Run("", 'U');
  EXPECT_EQ(desk->popup.placement.column, 28);
  EXPECT_EQ(desk->popup.placement.row, 5);
}

}  // namespace
