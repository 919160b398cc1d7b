/*
 * Checks the main directory list on a fake console: where the movement keys lead, what is drawn
 * and in which colours, and how the command loop answers keys. A test fills the table, draws with
 * SetUpScreen, queues keys and runs the loop. The loop does not carry out larger steps itself but
 * returns a Next naming them, which a test compares, draws by hand or passes to Dispatch. Entries
 * and screen positions count from 1, and rows 4 to 17 hold a page of 14 entries. Colours and the
 * current entry must be set before SetUpScreen to show in what it draws.
 */
#include "directory/main_list.h"

#include <gtest/gtest.h>

#include "codes/cp437.h"
#include "codes/scan_codes.h"
#include "desk/desk_files.h"
#include "desk/popups.h"
#include "fakes/desk_fixture.h"
#include "fakes/screen_text.h"
#include "program/command_loop.h"
#include "program/driver.h"

namespace {

// Shown turns the console's CP437 cells into UTF-8 so that expected rows can be written as they
// look. Fill makes entry i "Name i" with the number 555-(1000 + i), so a row on the screen tells
// which entry it came from.
class MainScreen : public DeskFixture {
 protected:
  // Row `row` of the display as UTF-8, the way a user sees it.
  std::string Shown(int row) { return Cp437GlyphsToUtf8(console.Row(row)); }
  void Fill(int entries) {
    for (int i = 1; i <= entries; ++i)
      AddEntry("Name " + std::to_string(i), "555-" + std::to_string(1000 + i),
               "Notes " + std::to_string(i));
  }
  // Runs the command loop over the scripted keys, the last of which must
  // leave it.
  Next Loop() { return CommandLoop(*desk); }
};
}  // namespace

// A page step is 14 entries: PgDn takes 2 to 16 and PgUp takes 20 to 6. A step past either end
// does not stop at the edge but goes to the other one, so PgDn from 29 of 30 gives 1 and PgUp from
// 10 gives 30. A lone entry leads back to itself. F5 is no movement key and gives 0, which can't
// be mistaken for an entry.
TEST(Navigation, WrapsAndPages) {
  struct Case {
    int scan, current, count, expected;
  } cases[] = {
      {scan::kPgDn, 29, 30, 1}, {scan::kPgUp, 20, 30, 6}, {scan::kPgUp, 10, 30, 30},
      {scan::kDown, 30, 30, 1}, {scan::kUp, 1, 30, 30},   {scan::kHome, 17, 30, 1},
      {scan::kEnd, 3, 30, 30},  {scan::kDown, 1, 1, 1},   {scan::kUp, 1, 1, 1},
      {scan::kPgDn, 1, 1, 1},   {scan::kPgUp, 1, 1, 1},   {scan::kPgDn, 2, 30, 16},
      {scan::kF5, 3, 30, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NavigateTo(c.scan, c.current, c.count), c.expected)
        << "scan " << c.scan << " from " << c.current << " of " << c.count;
  }
}

// The directory is left empty, and the heading still counts entry 1. The three columns take 21, 17
// and 38 cells, which with four vertical lines make the 80 of a row. Only characters are compared
// here; the colours have tests of their own.
TEST_F(MainScreen, FrameHeadingsAndLegend) {
  SetUpScreen();
  EXPECT_EQ(Shown(1),
            "╔ F1 - Help ═══ Ringdeck V1.4 ══════════╤══════════════════════════ Esc - Exit ╗");
  EXPECT_EQ(Shown(2),
            "║# 1      Name        │  Phone Number   │                  Notes               ║");
  EXPECT_EQ(Shown(3),
            "╟─────────────────────┼─────────────────┼──────────────────────────────────────╢");
  EXPECT_EQ(Shown(4),
            "║                     │                 │                                      ║");
  EXPECT_EQ(Shown(18),
            "╟─────────────────────┴─────────────────┴──────────────────────────────────────╢");
  EXPECT_EQ(Shown(19),
            "║↑--Up 1 Line    Pg Up---Up 1 Page      Home-Top Of List       Ins-Insert Entry║");
  EXPECT_EQ(Shown(20),
            "║↓--Down 1 Line  Pg Down-Down 1 Page    End--Bottom Of List    Del-Delete Entry║");
  EXPECT_EQ(Shown(21),
            "║F--Find Entry   Enter---Dial Entry     E/N--Edit Entry/Notes  S---Sort Entries║");
  EXPECT_EQ(Shown(22),
            "║P--PrintDIR     H-------Hang Up Modem  Z----Zippy Calendar    Q---Quick Memo  ║");
  EXPECT_EQ(Shown(23),
            "║A--Area Codes   C-------Calculator     D----DOS Shell         G---Hangman Game║");
  EXPECT_EQ(Shown(24),
            "║M--Manual Dial  T-------Time Zones     V----View Log          X---Configure   ║");
  EXPECT_EQ(Shown(25),
            "╚══════════════════════════════════════════════════════════════════════════════╝");
}

// Each control byte must fill exactly one cell with its CP437 glyph. If one were acted on instead,
// a tab or carriage return would shift the columns and a bell would ring.
TEST_F(MainScreen, ControlBytesFromTheFileShowAsGlyphsInTheirCells) {
  // Bell, backspace, tab, form feed and carriage return inside the records;
  // a line feed ends a record, so the rest of that line is the next entry.
  auto record = [](std::string name, std::string number, std::string notes) {
    return PadCut(name, kNameWidth) + PadCut(number, kNumberWidth) + PadCut(notes, kNotesWidth);
  };
  // The first line gives the count, 3. The line feed inside the last line cuts it after "Line",
  // which becomes the third entry, and "Feed" does not appear on the screen.
  WriteFile("PHONELIS", "3\r\n" + record("Bell\a Back\b", "555\r0101", "Tab\there") + "\r\n" +
                            record("Form\f feed", "\a\a", "end\r") + "\r\n" + "Line\nFeed\r\n");
  ASSERT_TRUE(LoadDirectory(*desk));
  SetUpScreen();
  desk->wm.WRefresh();
  EXPECT_EQ(console.bells, 0);
  // The whole screen is compared, so a stray cursor movement would show up anywhere, not just in
  // the three rows. In the colour check that follows, column 6 of row 5 is the form feed's glyph
  // and column 7 the blank after it.
  EXPECT_EQ(ScreenText(console, 1, 25, 1, 80),
            "╔ F1 - Help ═══ Ringdeck V1.4 ══════════╤══════════════════════════ Esc - Exit ╗\n"
            "║# 1      Name        │  Phone Number   │                  Notes               ║\n"
            "╟─────────────────────┼─────────────────┼──────────────────────────────────────╢\n"
            "║Bell• Back◘          │555♪0101         │Tab○here                              ║\n"
            "║Form♀ feed           │••               │end♪                                  ║\n"
            "║Line                 │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "║                     │                 │                                      ║\n"
            "╟─────────────────────┴─────────────────┴──────────────────────────────────────╢\n"
            "║↑--Up 1 Line    Pg Up---Up 1 Page      Home-Top Of List       Ins-Insert Entry║\n"
            "║↓--Down 1 Line  Pg Down-Down 1 Page    End--Bottom Of List    Del-Delete Entry║\n"
            "║F--Find Entry   Enter---Dial Entry     E/N--Edit Entry/Notes  S---Sort Entries║\n"
            "║P--PrintDIR     H-------Hang Up Modem  Z----Zippy Calendar    Q---Quick Memo  ║\n"
            "║A--Area Codes   C-------Calculator     D----DOS Shell         G---Hangman Game║\n"
            "║M--Manual Dial  T-------Time Zones     V----View Log          X---Configure   ║\n"
            "╚══════════════════════════════════════════════════════════════════════════════╝\n");
  // The glyphs are the list's own colours, cell for cell; the file keeps its bytes.
  EXPECT_EQ(console.AttrAt(5, 6), console.AttrAt(5, 7));
  EXPECT_EQ(desk->table.Entry(1).Name(), PadCut("Bell\a Back\b", kNameWidth));
}

// The scheme is four pairs of foreground and background: lines, headings, list and key labels. An
// attribute holds the background in its high four bits, so 1 on 2 reads 0x21. The values within
// each pair differ, so a swapped pair would fail. Three entries are needed because row 4 carries
// the bar and row 5 must be an ordinary row.
TEST_F(MainScreen, ColoursComeFromTheScheme) {
  desk->settings.colours = ColourScheme{1, 2, 3, 4, 5, 6, 13, 7};
  Fill(3);
  SetUpScreen();
  EXPECT_EQ(console.AttrAt(1, 1), 0x21);   // lines 1 on 2
  EXPECT_EQ(console.AttrAt(2, 2), 0x43);   // headings 3 on 4
  EXPECT_EQ(console.AttrAt(2, 4), 0x43);   // the entry number
  EXPECT_EQ(console.AttrAt(5, 2), 0x65);   // a list row 5 on 6
  EXPECT_EQ(console.AttrAt(4, 2), 0x56);   // the bar: 6 on 5
  EXPECT_EQ(console.AttrAt(19, 2), 0x7D);  // a key label 13 on 7
  EXPECT_EQ(console.AttrAt(19, 3), 0x65);  // its description
  EXPECT_EQ(console.AttrAt(1, 2), 0x7D);   // " F1"
  EXPECT_EQ(console.AttrAt(1, 5), 0x65);   // " - Help "
  EXPECT_EQ(console.AttrAt(1, 16), 0x7D);  // the title
}

// The top bit of an attribute means blinking, so a bright foreground loses its 8 when it becomes
// the bar's background: 15 turns into 7 and 11 into 3. If that leaves both colours equal, another
// background is used. In the three such cases here it is 7 minus the foreground: 0 under 7, 7
// under 0 and 4 under 3.
TEST_F(MainScreen, BarIsTheNormalPairSwappedAndAlwaysReadable) {
  struct {
    int normalFg, normalBg;
    std::uint8_t bar;
  } const cases[] = {
      {15, 1, 0x71},  // 1 on 7, not 1 on 15: no blinking
      {15, 7, 0x07},  // 7 on 7 would hide it: white on black
      {8, 0, 0x70},   // 0 on 0 would hide it: black on white
      {11, 3, 0x43},  // 3 on 3 would hide it: cyan on red
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normalFg);
    desk->settings.colours.normalFg = static_cast<std::int16_t>(c.normalFg);
    desk->settings.colours.normalBg = static_cast<std::int16_t>(c.normalBg);
    // The screen is set up again on each pass, since the bar's colours are read from what is drawn
    // and a changed setting alone would leave the old cells in place.
    SetUpScreen();
    EXPECT_EQ(console.AttrAt(4, 2), c.bar);
  }
}

// The loop moves the current entry to 15 but leaves the drawing to its caller, so DrawList has to
// run before the rows can be checked. The result is kDrawList and not kShutdown, so the page
// change ended the loop ahead of the queued Esc.
TEST_F(MainScreen, PagesFlipAsWholeBlocks) {
  Fill(30);
  SetUpScreen();
  console.PressExtended(scan::kPgDn);  // 1 -> 15
  console.Press(key::kEsc);
  Next next = Loop();
  EXPECT_TRUE(next.Is(Next::Kind::kDrawList));
  EXPECT_EQ(desk->table.current, 15);
  DrawList(*desk);
  EXPECT_EQ(desk->table.pageTop, 15);
  EXPECT_EQ(console.Text(4, 2, 7), "Name 15");
  EXPECT_EQ(console.Text(17, 2, 7), "Name 28");
  EXPECT_EQ(console.Text(2, 4, 5), "15   ");
}

// Page tops are 1 plus a multiple of 14, and 1 + 71 * 14 = 995, so the last page holds six entries
// and entry 1000 stands on row 4 + 5 = 9. The rows below must be blanked and not read past the
// last entry.
TEST_F(MainScreen, LastPageOfAFullDirectoryShowsEmptyRows) {
  Fill(1000);
  desk->table.current = 1000;
  SetUpScreen();
  EXPECT_EQ(desk->table.pageTop, 995);
  EXPECT_EQ(console.Text(4, 2, 8), "Name 995");
  EXPECT_EQ(console.Text(9, 2, 9), "Name 1000");
  EXPECT_EQ(console.Text(10, 2, 21), std::string(21, ' '));
  EXPECT_EQ(console.Text(2, 4, 7), "1000   ");
}

// The loop would have returned something else, or sooner, if "b" or F5 meant anything to it; that
// the result is the edit step shows both were passed over.
TEST_F(MainScreen, KeysWithoutACommandDoNothingAndLettersAnyCase) {
  Fill(2);
  SetUpScreen();
  console.Type("b");
  console.PressExtended(scan::kF5);
  console.Type("e");  // lower-case E edits
  Next next = Loop();
  EXPECT_TRUE(next.Is(Next::Kind::kDrawListAndEdit));
}

// Esc is queued after the keys under test, so kShutdown means the loop ignored them and went on
// reading. The first half has no number to dial. The second supplies one, which leaves the missing
// modem as the only reason for Enter to be ignored.
TEST_F(MainScreen, EnterDialsOnlyANumberWithAModem) {
  AddEntry("Nobody", "", "");
  SetUpScreen();
  console.Press(key::kEnter);  // blank number: ignored
  console.Press(key::kEsc);
  EXPECT_TRUE(Loop().Is(Next::Kind::kShutdown));

  desk->options.noModem = true;
  desk->table.Entry(1).SetNumber("555-1234");
  console.Press(key::kEnter);  // no modem: ignored
  console.Type("m");           // manual dial needs the modem too
  console.Press(key::kEsc);
  EXPECT_TRUE(Loop().Is(Next::Kind::kShutdown));
}

// The topic is the text the help viewer searches for. \xB3 is the CP437 vertical line, the
// character before "Moving" in the help's topic line, so the search finds that heading and not the
// word elsewhere. What the loop returns is not checked.
TEST_F(MainScreen, HelpOnTheMainScreenAsksForMoving) {
  SetUpScreen();
  console.PressExtended(scan::kF1);
  console.Press(key::kEsc);
  Loop();
  EXPECT_EQ(desk->help.helpTopic, "\xB3Moving");
}

// Window 1 plays the start-up notice. Modem setup on the first pass has to hide it even with the
// modem turned off, and then answer with the command loop.
TEST_F(MainScreen, FirstPassSetsUpTheModemAndHidesTheNotice) {
  SetUpScreen();
  desk->options.noModem = true;
  OpenPopup(*desk, 1, 8, 18, 1, 35, 14, 15);
  console.Press(key::kEsc);
  Next next = Dispatch(*desk, Next::ModemSetup(false, AfterSetup::kFirstPass));
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  EXPECT_TRUE(desk->wm.IsHidden(1));
  // The Esc queued earlier is still waiting here: modem setup must not use it up, because this
  // second Dispatch runs the loop, which needs the key to end.
  EXPECT_TRUE(Dispatch(*desk, next).Is(Next::Kind::kShutdown));
}
