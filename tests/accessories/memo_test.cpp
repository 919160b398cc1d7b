// The quick memo through the fake console and printer: typing, the cursor
// and window moves, deleting, and the printed lines.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "accessories/screens.h"
#include "codes/scan_codes.h"
#include "fakes/desk_fixture.h"
#include "toolkit/console_services.h"

namespace {

// Keeps the legend row of every screen shown, to see messages that are
// gone again by the time the memo waits for its next key.
class RecordingConsole : public FakeConsole {
 public:
  using FakeConsole::FakeConsole;
  // The base call comes first so that Text and AttrAt read the screen just handed over. Row 12 is
  // kTop + 5, the legend's row while the window stands where it opens, so a moved window would
  // need other coordinates.
  void ShowScreen(const Cell* cells, int rows, int cols, bool snow) override {
    FakeConsole::ShowScreen(cells, rows, cols, snow);
    legendRows.push_back(Text(12, 20, 39));
    legendAttrs.push_back(AttrAt(12, 20));
  }
  // Both lists grow together: entry i of one belongs to the same screen as entry i of the other.
  std::vector<std::string> legendRows;
  std::vector<std::uint8_t> legendAttrs;
};

// Cell i of the memo lies at row kTop + i / 39, column kLeft + i % 39. Cell 155, the last, is at
// row 7 + 3 = 10 and column 20 + 38 = 58.
constexpr int kTop = 7, kLeft = 20;  // the memo's first cell on the screen
const std::uint8_t kInverse = ColourAttr(0, 7);
// The legend and the printer message are both 39 characters, the full inner width, so either one
// covers the other completely.
const std::string kLegend = "F10-Print  Esc-Exit  Tab-Crsor  Ins-Off";
const std::string kNotReady = " The Printer Is Not Ready!  Try Again. ";

KeyCode Ext(int scanCode) {
  return ExtendedKey(scanCode);
}

// 155 characters that differ from their neighbours.
std::string Pattern(int n) {
  std::string text;
  // The letters run A to Z and start again, so a text shifted by a single cell never equals the
  // unshifted one.
  for (int i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

// The four printed lines of a 156-cell memo image.
std::string Printed(const std::string& cells) {
  std::string lines;
  // Row 3 starts at 3 * 39 = 117; with fewer than 117 cells substr would throw. Trailing blanks
  // are kept, so a memo prints as four lines of 39 characters plus CR LF.
  for (int row = 0; row < 4; ++row) lines += cells.substr(row * 39, 39) + "\r\n";
  return lines;
}

// Runs the memo on a desk rebuilt around the recording console. Tests queue keys on screen, run
// until they are used up, and then read the cells off the display that is left standing.
class MemoTest : public DeskFixture {
 protected:
  MemoTest() {
    // The desk gets the address of screen, a member that is already built when this constructor
    // body runs. Keys must go to screen, as the memo reads from it.
    RebuildDesk(FakeServices({.console = &screen}));
    screen.patience = 5;
    SetUpScreen();
  }

  // Appends to the queue, so calls can be mixed with screen.Type and the memo gets everything in
  // the order written.
  void Keys(const std::vector<KeyCode>& keys) {
    for (const KeyCode& k : keys) screen.keys.push_back(k);
  }
  // Runs the memo until it waits for a key that never comes.
  void RunAndStay() { EXPECT_THROW(QuickMemo(*desk), std::runtime_error); }

  // The 156 display cells of the memo as they are shown.
  std::string Cells() const {
    std::string cells;
    // Reads at the opening position, so it holds only while the window has not been moved.
    for (int row = 0; row < 4; ++row) cells += screen.Text(kTop + row, kLeft, 39);
    return cells;
  }
  // The cell drawn in inverse, -1 when there is none.
  int CursorCell() const {
    for (int i = 0; i < 156; ++i) {
      // The lowest matching cell wins; a second inverse cell further on would go unnoticed here.
      if (screen.AttrAt(kTop + i / 39, kLeft + i % 39) == kInverse) return i;
    }
    return -1;
  }

  RecordingConsole screen{&clock};
};

TEST_F(MemoTest, OpensEmptyWithItsRuleLegendAndFirstCell) {
  RunAndStay();
  EXPECT_EQ(screen.At(kTop - 1, kLeft - 1).ch, 0xC9);  // the double-line frame
  EXPECT_EQ(screen.AttrAt(kTop - 1, kLeft - 1), ColourAttr(14, 0));
  EXPECT_EQ(Cells(), std::string(156, ' '));
  // On opening, the first cell is drawn in 1 on 15 and not in kInverse, so CursorCell cannot find
  // it yet. After a key such as End on an empty memo it is inverse.
  EXPECT_EQ(screen.AttrAt(kTop, kLeft), ColourAttr(1, 15));
  EXPECT_EQ(screen.Text(kTop + 4, kLeft, 39), std::string(39, '\xC4'));
  EXPECT_EQ(screen.AttrAt(kTop + 4, kLeft + 38), ColourAttr(14, 0));
  EXPECT_EQ(screen.Text(kTop + 5, kLeft, 39), kLegend);
  const struct {
    int column;
    int colour;
  } kLegendColours[] = {{1, 11},  {4, 15},  {12, 11}, {15, 15},
                        {22, 11}, {25, 15}, {33, 11}, {36, 15}};
  // The columns count from 1, hence the - 1. Key names are in colour 11 and the text from the dash
  // on in 15: column 1 is the F of F10 and column 4 its dash.
  for (const auto& c : kLegendColours) {
    EXPECT_EQ(screen.AttrAt(kTop + 5, kLeft + c.column - 1), ColourAttr(c.colour, 0))
        << "legend column " << c.column;
  }
}

TEST_F(MemoTest, EveryOpeningStartsEmptyWithBothModesOff) {
  // Leaves two characters, move mode and insert mode behind before Esc, so the second opening has
  // something to forget.
  Keys({"a", "b", OrdinaryKey(key::kTab), Ext(scan::kIns), "\x1b"});
  EXPECT_TRUE(QuickMemo(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_TRUE(desk->wm.IsHidden(1));
  // Runs on the same desk without a new SetUpScreen, so text or modes kept from the first opening
  // would show.
  RunAndStay();
  EXPECT_EQ(Cells(), std::string(156, ' '));
  EXPECT_EQ(screen.Text(kTop + 5, kLeft, 39), kLegend);
  EXPECT_EQ(desk->popup.placement.row, kTop);
  EXPECT_EQ(desk->popup.placement.column, kLeft);
}

TEST_F(MemoTest, TypingInsertingAndDeletingChangeTheCells) {
  struct Case {
    const char* what;
    std::string typed;
    std::vector<KeyCode> keys;  // after the typed text
    std::string cells;          // all 156
    int cursor;
    const char* insertState;  // the legend's last four characters
  };
  // A full memo has 155 characters; cell 155 stays blank and holds just the cursor. Of the 160
  // characters typed in the first case the last five are therefore dropped.
  const std::string full = Pattern(155);
  auto blanks = [](std::size_t n) { return std::string(n, ' '); };
  // Inserting X at the start of the full memo pushes its last letter, Y, out. In the Del case the
  // cursor goes from 4 to 2 and Del takes the C; in the Backspace case it goes to 3, and the C
  // before it is taken, which leaves it at 2.
  const Case cases[] = {
      {"typing stops at the last character cell", Pattern(160), {}, full + " ", 155, "-Off"},
      {"insert shifts right and loses the last character",
       full,
       {Ext(scan::kHome), Ext(scan::kIns), "X"},
       "X" + Pattern(154) + " ",
       1,
       "-On "},
      {"overwrite replaces in place",
       "abc",
       {Ext(scan::kHome), "X"},
       "Xbc" + blanks(153),
       1,
       "-Off"},
      {"Del closes the gap",
       "ABCD",
       {Ext(scan::kLeft), Ext(scan::kLeft), Ext(scan::kDel)},
       "ABD" + blanks(153),
       2,
       "-Off"},
      {"Backspace closes the gap",
       "ABCD",
       {Ext(scan::kLeft), OrdinaryKey(key::kBackspace)},
       "ABD" + blanks(153),
       2,
       "-Off"},
      // Del on the blank last cell of a full memo has no character to take.
      {"Del on the last cell", full, {Ext(scan::kDel)}, full + " ", 155, "-Off"},
      {"Del at the first cell pulls the rest left",
       full,
       {Ext(scan::kHome), Ext(scan::kDel)},
       full.substr(1) + "  ",
       0,
       "-Off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh screen; the run before it has used up its keys.
    SetUpScreen();
    screen.Type(c.typed);
    Keys(c.keys);
    RunAndStay();
    EXPECT_EQ(Cells(), c.cells);
    EXPECT_EQ(CursorCell(), c.cursor);
    // The first cell, when the cursor is elsewhere, in the text colour.
    if (c.cursor != 0) {
      EXPECT_EQ(screen.AttrAt(kTop, kLeft), ColourAttr(11, 0));
    }
    // The legend's last four characters start at offset 35. "-On " needs its blank to wipe the
    // second f of "-Off".
    EXPECT_EQ(screen.Text(kTop + 5, kLeft + 35, 4), c.insertState);
  }
}

TEST_F(MemoTest, CursorKeysAndTheirLimits) {
  const KeyCode kEnter = OrdinaryKey(key::kEnter), kBs = OrdinaryKey(key::kBackspace);
  const KeyCode kLeftKey = Ext(scan::kLeft), kRightKey = Ext(scan::kRight);
  const KeyCode kUpKey = Ext(scan::kUp), kDownKey = Ext(scan::kDown);
  const KeyCode kEndKey = Ext(scan::kEnd), kHomeKey = Ext(scan::kHome);
  std::vector<KeyCode> full;
  for (char c : Pattern(155)) full.push_back(std::string(1, c));
  // Takes its first list by value, so full stays unchanged for the next case.
  auto then = [](std::vector<KeyCode> keys, std::vector<KeyCode> more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  // Enter goes to the start of the next row: from cell 1 to 39, from 40 to 78. On the fourth row
  // it goes back to that row's start, from 119 to 117. End goes behind the last character that is
  // not blank, so A, blank, B gives 3.
  const struct {
    const char* what;
    std::vector<KeyCode> keys;
    // Up and Down move by 39 and do nothing where that would leave the memo: 1, 40, 79 and back to
    // 40, while 118 stays 118 because 157 does not exist.
    int cursor;
  } kCases[] = {
      {"End on an empty memo", {kEndKey}, 0},
      {"End after A and B", {"A", "B", kHomeKey, kEndKey}, 2},
      {"End past an inner blank", {"A", " ", "B", kHomeKey, kEndKey}, 3},
      {"Enter on the first row", {"A", kEnter}, 39},
      {"Enter on the second row", {kEnter, "A", kEnter}, 78},
      {"Enter on the fourth row", {kEnter, kEnter, kEnter, "A", "B", kEnter}, 117},
      {"Left at cell 0", {"A", kHomeKey, kLeftKey}, 0},
      {"Backspace at cell 0", {"A", kHomeKey, kBs}, 0},
      {"Right at cell 155", then(full, {kRightKey}), 155},
      {"Left from cell 155", then(full, {kLeftKey}), 154},
      {"Up on the first row", {"A", "B", kUpKey}, 2},
      {"Down, then Up", {"A", kDownKey, kDownKey, kUpKey}, 40},
      {"Down on the fourth row", {kEnter, kEnter, kEnter, kRightKey, kDownKey}, 118},
      {"Down from the third row", {kEnter, kEnter, "A", kDownKey}, 118},
  };
  for (const auto& c : kCases) {
    SetUpScreen();
    Keys(c.keys);
    RunAndStay();
    EXPECT_EQ(CursorCell(), c.cursor) << c.what;
  }
}

TEST_F(MemoTest, MoveModeMovesTheWindowWithinItsBounds) {
  Keys({OrdinaryKey(key::kTab)});
  // Thirty presses each way are more than the 18 columns and 5 rows to the limit, so the window
  // has to stop by itself.
  for (int i = 0; i < 30; ++i) Keys({Ext(scan::kLeft), Ext(scan::kUp)});
  RunAndStay();
  // The legend has moved along to row 2 + 5. "Tab-Move" has an extra blank behind it, which keeps
  // Ins in its column.
  EXPECT_EQ(screen.Text(2 + 5, 2, 39), "F10-Print  Esc-Exit  Tab-Move   Ins-Off");
  EXPECT_EQ(desk->popup.placement.row, 2);
  EXPECT_EQ(desk->popup.placement.column, 2);

  SetUpScreen();
  Keys({OrdinaryKey(key::kTab)});
  for (int i = 0; i < 30; ++i) Keys({Ext(scan::kRight), Ext(scan::kDown)});
  // Typing, Home, End and Del still work; the text cursor did not move.
  Keys({"A", "B", Ext(scan::kHome), Ext(scan::kDel), Ext(scan::kEnd)});
  RunAndStay();
  // At row 18 the legend is on row 23, and at column 40 the last cell is in column 78, which
  // leaves room for the frame.
  EXPECT_EQ(desk->popup.placement.row, 18);
  EXPECT_EQ(desk->popup.placement.column, 40);
  // Home and Del removed the A, and End then put the cursor behind the B, in cell 1, at column 41.
  EXPECT_EQ(screen.Text(18, 40, 2), "B ");
  EXPECT_EQ(screen.AttrAt(18, 41), kInverse);

  SetUpScreen();
  // The second Tab switches back to the text cursor, so Right no longer moves the window.
  Keys({OrdinaryKey(key::kTab), OrdinaryKey(key::kTab), Ext(scan::kRight)});
  RunAndStay();
  EXPECT_EQ(screen.Text(kTop + 5, kLeft, 39), kLegend);
  EXPECT_EQ(desk->popup.placement.column, kLeft);
}

TEST_F(MemoTest, F10PrintsTheFourLinesAndLeavesTheMemoAsItWas) {
  Keys({Ext(scan::kF10)});
  screen.Type("Call Ann back");
  // The three Enters go from cell 13 to 39, 78 and 117. The 38 dashes then fill cells 117 to 154
  // and leave the cursor on 155.
  Keys({OrdinaryKey(key::kEnter), OrdinaryKey(key::kEnter), OrdinaryKey(key::kEnter)});
  screen.Type(std::string(38, '-'));
  Keys({Ext(scan::kF10)});
  RunAndStay();
  const std::string typed =
      "Call Ann back" + std::string(26 + 39 + 39, ' ') + std::string(38, '-') + " ";
  // The first F10 came before any typing, so an empty memo prints too, as four blank lines.
  EXPECT_EQ(printer.printed, Printed(std::string(156, ' ')) + Printed(typed));
  EXPECT_EQ(printer.opens, 2);
  EXPECT_EQ(printer.writes, 2);  // each memo in one write
  EXPECT_EQ(printer.closes, 2);
  EXPECT_EQ(Cells(), typed);
  EXPECT_EQ(CursorCell(), 155);
}

TEST_F(MemoTest, APrinterThatIsNotReadyIsReportedForTwoSeconds) {
  printer.ready = false;
  screen.Type("Note");
  Keys({Ext(scan::kF10)});
  const std::int64_t before = clock.monotonic;
  RunAndStay();
  bool shown = false;
  // The message is already replaced when the run ends, so it has to be looked for among the
  // recorded screens.
  for (std::size_t i = 0; i < screen.legendRows.size(); ++i) {
    if (screen.legendRows[i] == kNotReady) {
      shown = true;
      EXPECT_EQ(screen.legendAttrs[i], ColourAttr(12, 0));
    }
  }
  EXPECT_TRUE(shown);
  // The fake clock counts milliseconds, so the wait shows as a difference of at least 2000.
  EXPECT_GE(clock.monotonic - before, 2000);
  EXPECT_EQ(screen.Text(kTop + 5, kLeft, 39), kLegend);
  EXPECT_EQ(Cells().substr(0, 5), "Note ");
  EXPECT_EQ(CursorCell(), 4);
}

TEST_F(MemoTest, UnlistedExtendedKeysAreIgnoredAndControlCharactersAreKept) {
  // The two control characters go into the memo like letters, and F10 sends them to the printer
  // unchanged.
  Keys({Ext(scan::kPgUp), Ext(scan::kF2), Ext(scan::kPgDn), "\x07", "\x0c", Ext(scan::kF10)});
  RunAndStay();
  EXPECT_EQ(Cells().substr(0, 3), "\x07\x0c ");
  EXPECT_EQ(CursorCell(), 2);
  EXPECT_EQ(screen.bells, 0);  // shown as glyphs, not obeyed
  EXPECT_EQ(printer.printed.substr(0, 3), "\x07\x0c ");
}

TEST_F(MemoTest, F1AsksForHelpOnTheMemo) {
  Keys({Ext(scan::kF1)});
  // Called directly, since the memo returns here and does not wait for another key.
  Next next = QuickMemo(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kNotice));  // no viewer here
  EXPECT_EQ(desk->help.helpTopic, "Q - Quick");
}

}  // namespace
