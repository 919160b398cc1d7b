// The screen writer against a small terminal: whatever pictures follow one
// another, the terminal fed the writer's bytes shows each of them, on
// terminals with and without the capabilities the writer saves bytes with.
#include "platform/linux/terminal_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "codes/cp437.h"
#include "platform/linux/terminfo.h"
#include "platform/mini_terminal.h"
#include "platform/scoped_setting.h"

namespace {

constexpr int kRows = 25, kCols = 80;
// Attributes hold blue in bit 0 and red in bit 2, ANSI numbers the other way round, so the table
// swaps those two bits: blue 1 becomes 4, brown 6 becomes 3, and 0, 2, 5 and 7 stay.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// FromDescription takes no argument, so it has to be called while the description object is still
// in scope. A description that fails to load is recorded as a failure, but the caller carries on.
TerminalCapabilities CapabilitiesOf(const char* term) {
  const terminfo::DescriptionFor description(-1, term);
  EXPECT_TRUE(description.Loaded()) << term;
  return TerminalCapabilities::FromDescription();
}

// One terminal to test against. bce and xenl set up the MiniTerminal, while utf8 and colour go to
// the writer; change edits the writer's capabilities before it is built. A row whose change clears
// xenl must also have xenl false here, or the writer and the terminal would disagree about
// wrapping.
struct TerminalKind {
  const char* name;
  const char* term;
  bool bce, xenl, colour, utf8;
  std::function<void(TerminalCapabilities&)> change;
};

// What the cell should look like on the small terminal.
void ExpectShows(const MiniCell& shown, Cell cell, const TerminalKind& setup, int row, int col) {
  // The background has only three bits because bit 7 is blink: 0x9E is a blinking yellow 14 on
  // blue 1.
  const int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
  // Without colours, text in its own background colour is expected as a blank. A bright foreground
  // does not count as equal: 0x11 is invisible, 0x19 is not.
  const bool invisible = !setup.colour && fg == bg;
  std::string glyph;
  if (invisible) {
    glyph = " ";
  } else if (setup.utf8) {
    AppendUtf8(glyph, kCp437ToUnicode[cell.ch]);
  } else {
    // The single and double lines drawn here, from the line-drawing set.
    const bool across = cell.ch == 196 || cell.ch == 205, down = cell.ch == 179 || cell.ch == 186;
    // Without UTF-8 single and double lines share one glyph, as the line-drawing set has no double
    // ones.
    glyph = across ? "acs:q" : down ? "acs:x" : std::string(1, static_cast<char>(cell.ch));
  }
  SCOPED_TRACE(std::string(setup.name) + " at " + std::to_string(row) + "," + std::to_string(col));
  // In UTF-8 the shade and the single line may come from the line-drawing
  // set, whose glyphs are the same.
  std::string seen = shown.glyph;
  static const std::pair<const char*, const char*> kSameInSet[] = {
      {"acs:a", "\u2592"}, {"acs:q", "\u2500"}, {"acs:x", "\u2502"}, {"acs:l", "\u250C"},
      {"acs:k", "\u2510"}, {"acs:m", "\u2514"}, {"acs:j", "\u2518"}, {"acs:t", "\u251C"},
      {"acs:u", "\u2524"}, {"acs:v", "\u2534"}, {"acs:w", "\u252C"}, {"acs:n", "\u253C"}};
  // Only for UTF-8 kinds: elsewhere the expected glyph is itself an acs name, and translating it
  // would break the comparison.
  for (const auto& [line, same] : kSameInSet)
    if (setup.utf8 && seen == line) seen = same;
  // A fatal assertion leaves only this function, so the callers' loops have to look at
  // HasFatalFailure themselves to stop.
  ASSERT_EQ(seen, glyph);
  if (setup.colour) {
    EXPECT_EQ(shown.bg, kAnsiOfPc[bg]);
    // A blank's foreground shows nothing, and erasing leaves the terminal's own.
    if (glyph != " ") {
      // Bit 3 carries over as 8, so yellow 14 is kAnsiOfPc[6] + 8 = 11.
      EXPECT_EQ(shown.fg, kAnsiOfPc[fg & 7] + (fg & 8));
    }
  } else {
    // Without colours any background other than black is expected as reverse video, on blanks too.
    EXPECT_EQ(shown.reverse, bg != 0);
    if (glyph != " ") {
      EXPECT_EQ(shown.bold, (fg & 8) != 0);
    }
  }
  if (glyph != " ") {
    EXPECT_EQ(shown.blink, (cell.attr & 128) != 0);
  }
}

// A main-screen-like picture, then changes of every kind a desk makes.
class Pictures {
 public:
  explicit Pictures(bool utf8) : utf8_(utf8) {
    for (int c = 0; c < kCols; ++c) Put(0, c, 205, 0x0E), Put(kRows - 1, c, 205, 0x0E);
    for (int r = 1; r < kRows - 1; ++r) {
      Put(r, 0, 186, 0x0E), Put(r, kCols - 1, 186, 0x0E);
      Text(r, 2, "Caller number " + std::to_string(r), 0x1F);
      Put(r, 24, 179, 0x1F);
    }
  }
  const std::vector<Cell>& Now() const { return cells_; }

  // Makes one random change to the picture. The caller's generator has a fixed seed, so a run's
  // changes can be repeated.
  void Change(std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int row = pick(kRows), col = pick(kCols);
    const auto attr = static_cast<std::uint8_t>(random());
    switch (pick(6)) {
      case 0:  // the highlight bar
        // Only the attributes change, the characters stay. The mask clears bit 7, so the bar never
        // blinks.
        for (int c = 1; c < kCols - 1; ++c) cells_[row * kCols + c].attr = attr & 0x7F;
        break;
      case 1:
        Text(row, col, "typed", attr);
        break;
      case 2: {  // a window sliding up one row over the rows below
        // Rows move up in ascending order, so each is read before it is overwritten, and last
        // stops at the bottom row, which keeps r + 1 inside the picture. With row 10 and a pick of
        // 3, last is 15: rows 11 to 15 move to 10 to 14, and row 15 is filled anew. From the
        // bottom row nothing moves and only the fill happens.
        const int last = std::min(kRows - 1, row + 2 + pick(12));
        for (int r = row; r < last; ++r)
          std::copy(cells_.begin() + (r + 1) * kCols, cells_.begin() + (r + 2) * kCols,
                    cells_.begin() + r * kCols);
        Text(last, 0, std::string(kCols, Glyph(pick(4))), attr);
        break;
      }
      case 3:  // a row ending in blanks
        Text(row, col, std::string(kCols - col, ' '), attr);
        break;
      case 4:  // the last cells of the screen
        // Writing the bottom right cell can make a terminal with automatic margins wrap and scroll
        // the whole screen, so this corner gets changes of its own.
        Put(kRows - 1, kCols - 1 - pick(2), static_cast<std::uint8_t>(Glyph(pick(4))), attr);
        break;
      default:  // a pop-up
        // The glyph is picked inside the loop, so each row of the pop-up may have a different one;
        // its size is cut at the right and bottom edges.
        for (int r = row; r < std::min(kRows, row + 6); ++r)
          Text(r, col, std::string(std::min(20, kCols - col), Glyph(pick(4))), attr);
        break;
    }
  }

 private:
  // In UTF-8 the odd picks become 0xDB and 0x01, which need the code page table to be shown; the
  // even picks are a blank and 0xB3 in both modes.
  char Glyph(int which) const {
    const char glyphs[] = {' ', 'x', '\xB3', '\xC4'};
    const char wide[] = {'\xB1', '\xDB', '\xCD', '\x01'};
    return utf8_ && which % 2 == 1 ? wide[which] : glyphs[which];
  }
  void Put(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    // Cells past the right or bottom edge are dropped, not wrapped: "typed" at column 78 leaves
    // just "ty".
    if (row < kRows && col < kCols) cells_[row * kCols + col] = Cell{ch, attr};
  }
  void Text(int row, int col, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
      Put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
  }
  bool utf8_;
  std::vector<Cell> cells_ = std::vector<Cell>(kRows * kCols, Cell{' ', 0x1F});
};

// The same writer and terminal live through all frames of a kind, so a wrong belief of the writer
// about what is on the screen, or about the cursor or colours, can still show up in a later frame.
TEST(ScreenWriter, EveryFrameShowsItsPictureOnTerminalsOfEveryKind) {
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  // Copied into a string because a later setlocale may overwrite the text behind the pointer. The
  // kinds without UTF-8 run in the UTF-8 locale too; they differ by the flag given to the writer.
  const std::string before = locale != nullptr ? locale : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  auto none = [](TerminalCapabilities&) {};
  const TerminalKind setups[] = {
      {"xterm-256color", "xterm-256color", true, true, true, true, none},
      {"tmux-256color", "tmux-256color", false, true, true, true, none},
      {"wrapping at once, margins that turn off", "xterm-256color", true, false, true, true,
       [](TerminalCapabilities& c) { c.xenl = false; }},
      {"wrapping at once, insert mode", "xterm-256color", true, false, true, true,
       [](TerminalCapabilities& c) {
         c.xenl = false;
         // With neither sequence the writer cannot switch the margins off around the last cell.
         c.rmam.clear(), c.smam.clear();
       }},
      {"only cup, clear and colours", "xterm-256color", false, true, true, true,
       [](TerminalCapabilities& c) {
         // The full set is kept aside, since the next line empties c before the few chosen
         // capabilities are put back.
         const TerminalCapabilities all = c;
         c = TerminalCapabilities{};
         c.cup = all.cup, c.clear = all.clear, c.am = true, c.xenl = true;
         c.sgr0 = all.sgr0, c.setaf = all.setaf, c.setab = all.setab, c.colours = 16;
         c.blink = all.blink;
       }},
      {"no colours", "xterm-256color", true, true, false, true, none},
      {"repeating a multibyte character", "xterm-256color", true, true, true, true,
       [](TerminalCapabilities& c) { c.repeatsMultibyte = true; }},
      {"no UTF-8: the line-drawing set", "xterm-256color", true, true, true, false, none},
      {"no UTF-8: the line-drawing set through SO", "tmux-256color", false, true, true, false,
       none},
  };
  for (const TerminalKind& setup : setups) {
    TerminalCapabilities caps = CapabilitiesOf(setup.term);
    setup.change(caps);
    ScreenWriter writer(caps, setup.utf8, setup.colour);
    writer.Reset(kRows, kCols);
    MiniTerminal terminal(kRows, kCols, setup.bce, setup.xenl);
    // The terminal has to be told as well, or it would not repeat what the writer expects it to.
    if (caps.repeatsMultibyte) terminal.RepeatMultibyte();
    terminal.Feed(writer.Enter());
    Pictures pictures(setup.utf8);
    std::mt19937 random(20);
    std::string everything;
    for (int frame = 0; frame < 300 && !testing::Test::HasFatalFailure(); ++frame) {
      CursorWish cursor{random() % 3 != 0, random() % 2 == 0, static_cast<int>(random() % kRows),
                        static_cast<int>(random() % kCols)};
      const std::string bytes = writer.Frame(pictures.Now(), cursor);
      terminal.Feed(bytes);
      everything += bytes;
      for (int r = 0; r < kRows && !testing::Test::HasFatalFailure(); ++r)
        for (int c = 0; c < kCols; ++c)
          ExpectShows(terminal.At(r, c), pictures.Now()[r * kCols + c], setup, r, c);
      // The position is compared only for a visible cursor; a hidden one may be left wherever the
      // drawing ended.
      if (cursor.visible) {
        EXPECT_EQ(terminal.Row(), cursor.row) << setup.name << " frame " << frame;
        EXPECT_EQ(terminal.Col(), cursor.col) << setup.name << " frame " << frame;
      }
      // A terminal without civis cannot hide its cursor, so there is nothing to compare.
      if (!caps.civis.empty()) {
        EXPECT_EQ(terminal.CursorShown(), cursor.visible) << setup.name << " frame " << frame;
      }
      // Nothing changed: nothing sent.
      EXPECT_EQ(writer.Frame(pictures.Now(), cursor), "") << setup.name;
      // Changed only after the checks, so the first frame shows the starting picture in full.
      pictures.Change(random);
    }
    // One colour sequence per change, never two in a row.
    EXPECT_FALSE(std::regex_search(everything, std::regex("\x1b\\[[0-9;]*m\x1b\\[[0-9;]*m")))
        << setup.name;
    if (caps.hpa.empty()) {
      // Only what the terminal declares: here, no more than cup, clear and colours.
      const std::string rest = std::regex_replace(everything, std::regex("\x1b\\[2J"), "");
      // With the clear sequence taken out, any sequence ending in something other than H or m
      // fails: "\x1b[6;6H" passes, "\x1b[5C" does not.
      EXPECT_FALSE(std::regex_search(rest, std::regex("\x1b\\[[0-9;?]*[^0-9;?Hm]"))) << setup.name;
    }
  }
  std::setlocale(LC_CTYPE, before.c_str());
}

TEST(ScreenWriter, ColoursTakeOneSequenceAndStaySetBetweenFrames) {
  const TerminalCapabilities caps = CapabilitiesOf("xterm-256color");
  ScreenWriter writer(caps, true, true);
  writer.Reset(kRows, kCols);
  std::vector<Cell> picture(kRows * kCols, Cell{' ', 0x07});
  const CursorWish hidden;
  writer.Frame(picture, hidden);
  // Row 5, column 5 is sent as 6;6 because the terminal counts from 1. In 0x1E the foreground 14
  // becomes bright 3, sent as 93, and the background 1 becomes 4, sent as 44.
  picture[5 * kCols + 5] = Cell{'X', 0x1E};  // yellow on blue
  EXPECT_EQ(writer.Frame(picture, hidden), "\x1b[6;6H\x1b[93;44mX");
  // The next change in the same colours sets none; nothing resets them at the end.
  picture[5 * kCols + 7] = Cell{'Y', 0x1E};
  // X left the cursor in column 6, so one step right reaches column 7, and that is shorter than a
  // full position.
  EXPECT_EQ(writer.Frame(picture, hidden), "\x1b[CY");
}
TEST(ScreenWriter, RunsOfOneCellAreRepeatedWhereTheTerminalCan) {
  struct RepeatCase {
    const char* name;
    bool utf8;
    std::uint8_t ch;
    const char* expected;  // the bytes after the first glyph
    bool repeated;
    bool repeatsMultibyte = false;  // the terminal said so
  };
  // The run is 60 cells long: one glyph is written and 59 repeated. The shading case also expects
  // the switch into the line-drawing set before its "a" and the switch back after the repeat.
  const RepeatCase cases[] = {
      {"a run of letters", true, 'x', "\x1b[59b", true},
      {"double lines from the line-drawing set", false, 205, "\x1b[59b", true},
      // tmux repeats nothing after a multibyte character: written out, or
      // where the line-drawing set shows the same glyph, taken from it.
      {"double lines in UTF-8", true, 205, "", false},
      {"double lines in UTF-8 where the terminal repeats them", true, 205, "\x1b[59b", true, true},
      {"shading in UTF-8", true, 177, "\x1b(0a\x1b[59b\x1b(B", true},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (c.utf8) std::setlocale(LC_CTYPE, "C.UTF-8");
    TerminalCapabilities caps = CapabilitiesOf("xterm-256color");
    caps.repeatsMultibyte = c.repeatsMultibyte;
    // Each case runs twice, the second time without rep, where the run must be written out and
    // still look the same.
    for (const TerminalCapabilities& kind : {caps, [&] {
                                               TerminalCapabilities none = caps;
                                               none.rep.clear();
                                               return none;
                                             }()}) {
      ScreenWriter writer(kind, c.utf8, true);
      writer.Reset(kRows, kCols);
      MiniTerminal terminal(kRows, kCols, true, true);
      if (kind.repeatsMultibyte) terminal.RepeatMultibyte();
      std::vector<Cell> picture(kRows * kCols, Cell{' ', 0x07});
      const CursorWish hidden;
      // The blank screen is drawn first, so that the next frame's bytes hold only the run.
      terminal.Feed(writer.Frame(picture, hidden));
      for (int col = 10; col < 70; ++col) picture[3 * kCols + col] = Cell{c.ch, 0x0E};
      const std::string bytes = writer.Frame(picture, hidden);
      terminal.Feed(bytes);
      // An empty string is found in any text, so the last condition keeps a case that expects no
      // repeat from counting as repeated.
      const bool repeated = bytes.find(c.expected) != std::string::npos && *c.expected != 0;
      EXPECT_EQ(repeated, c.repeated && !kind.rep.empty()) << bytes;
      // The whole row is compared, so a repeat that runs too long or too short shows in the cells
      // beside the run. ExpectShows does not call change, which may therefore be null here.
      for (int col = 0; col < kCols; ++col)
        ExpectShows(terminal.At(3, col), picture[3 * kCols + col],
                    TerminalKind{c.name, "xterm-256color", true, true, true, c.utf8, nullptr}, 3,
                    col);
    }
    std::setlocale(LC_CTYPE, before.c_str());
  }
  // Where the set is ignored in UTF-8 (the Linux console, GNU screen), the
  // shade stays UTF-8.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  TerminalCapabilities caps = CapabilitiesOf("xterm-256color");
  caps.lineDrawingInUtf8 = false;
  ScreenWriter writer(caps, true, true);
  writer.Reset(kRows, kCols);
  const std::string bytes =
      writer.Frame(std::vector<Cell>(kRows * kCols, Cell{177, 0x0B}), CursorWish{});
  EXPECT_EQ(bytes.find("\x1b(0"), std::string::npos);
  // Two shades side by side in UTF-8 show that the character itself is sent more than once.
  EXPECT_NE(bytes.find("\u2592\u2592"), std::string::npos);
  std::setlocale(LC_CTYPE, before.c_str());
}
}  // namespace
