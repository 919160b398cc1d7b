// The calculator: key sequences through the engine (tape and entry line),
// the number texts, and the window as the screen shows it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "accessories/calculator_engine.h"
#include "accessories/screens.h"
#include "codes/scan_codes.h"
#include "fakes/desk_fixture.h"
#include "fakes/fakes.h"
#include "fakes/screen_text.h"
#include "toolkit/console_services.h"

namespace {

const std::string kInvalid = "SORRY, INVALID ANSWER!";

// Each character goes in as its own one-character key string, so control keys such as "\r" and
// "\b" can sit inside a sequence. Extended keys can't be written this way and need a direct Press.
// The returned actions are dropped.
void PressAll(CalculatorEngine& engine, const std::string& keys) {
  for (char c : keys) engine.Press(std::string(1, c));
}

// Tape lines 1-5 with the given lines at the bottom.
std::array<std::string, 5> TapeEndingWith(const std::vector<std::string>& last) {
  // Takes at most five lines, since a longer list would wrap the unsigned subtraction below. Two
  // lines give first = 3 and fill indexes 3 and 4; an empty list gives 5, the loop does nothing
  // and all five lines stay blank.
  std::array<std::string, 5> tape{};
  std::size_t first = tape.size() - last.size();
  for (std::size_t i = 0; i < last.size(); ++i) tape[first + i] = last[i];
  return tape;
}

// Copies the tape into the same array type that TapeEndingWith returns, so that one EXPECT_EQ
// compares all five lines and prints both sides on a mismatch.
std::array<std::string, 5> ShownTape(const CalculatorEngine& engine) {
  std::array<std::string, 5> tape{};
  for (std::size_t i = 0; i < 5; ++i) tape[i] = engine.Tape()[i];
  return tape;
}

struct KeyCase {
  std::string keys;
  // Listing fewer than five lines also claims that the ones above them are blank, because the
  // whole tape is compared.
  std::vector<std::string> tape;  // the last lines of the tape, oldest first
  std::string entry;
};

// Some rows need tracing. In "5+3X2=" the X first closes 5+3 to 8, then 8 times 2 gives 16, so
// there is no precedence. In "5/.=" the entry "." differs from "0", so it does count as an
// operand, of value 0, and the division has no answer. Factorials of halves go to the even
// neighbour: 2.5 gives 2! = 2, while 3.5 and 4.5 both give 4! = 24. In "42MCM" the second M
// recalls 42, but in "42MCC5M" the memory is empty again, so M stores 5.
const KeyCase kKeyCases[] = {
    // Two operands, left to right.
    {"7+", {"7"}, "0"},
    {"7+5=", {"7", "12"}, "0"},
    {"7+5\r", {"7", "12"}, "0"},
    {"5+3X", {"5", "8"}, "0"},
    {"5+3X2=", {"5", "8", "16"}, "0"},
    {"7x2=", {"7", "14"}, "0"},
    {"9-12=", {"9", "-3"}, "0"},
    {"6*7=", {"6", "42"}, "0"},
    // An entry of "0" is no operand; the last operator key wins.
    {"5X0=", {"5"}, "0"},
    {"5++3=", {"5", "8"}, "0"},
    {"5+X3=", {"5", "15"}, "0"},
    // After equals the next calculation starts from the entry line's 0.
    {"7+5=+3=", {"7", "12", "0", "3"}, "0"},
    {"10/4=", {"10", "2.5"}, "0"},
    {"1/4=", {"1", ".25"}, "0"},
    {"5/.=", {"5", kInvalid}, "0"},
    // The operand limits.
    {"999999999+1+1=", {"999999999", "1000000000", kInvalid}, "0"},
    {"10000000X10000000=", {"10000000", kInvalid}, "0"},
    {"9999999X10000000=", {"9999999", "99999990000000"}, "0"},
    {"10000000/.00000001=", {"10000000", kInvalid}, "0"},
    {"9999999/.00000001=", {"9999999", "999999900000000"}, "0"},
    // One operand: the result on the tape and on the entry line.
    {"4R", {"2"}, "2"},
    {"4SR", {kInvalid}, "0"},
    {"17!", {"355687428096000"}, "355687428096000"},
    {"18!", {kInvalid}, "0"},
    {"5S!", {"120"}, "120"},
    {"4.5!", {"24"}, "24"},
    {"2.5!", {"2"}, "2"},
    {"3.5!", {"24"}, "24"},
    {"0!", {"1"}, "1"},
    {"3^", {"9"}, "9"},
    {"12000000^", {kInvalid}, "0"},
    {"3S^", {"9"}, "9"},
    {"5S", {}, "-5"},
    {"S", {}, "0"},
    // Typing.
    {"1234567890", {}, "123456789"},
    {".5", {}, ".5"},
    {"07", {}, "7"},
    {"1.2.3", {}, "1.23"},
    {"12\b", {}, "1"},
    {"1\b\b", {}, "0"},
    // A sign is never left before a lone or leading zero.
    {"5S\b", {}, "0"},
    {"5S\b05", {}, "5"},
    {"25S\b", {}, "-2"},
    {"5S\b.5", {}, ".5"},
    {"4R5", {"2"}, "25"},
    {"P", {}, "3.1415927"},
    {"p7", {}, "3.1415927"},
    {"17!.", {"355687428096000"}, "355687428096000"},
    // Memory and the clears.
    {"42M", {}, "42"},
    {"42MCM", {}, "42"},
    {"42MCC5M", {}, "5"},
    {"42MC5/.=M", {"5", kInvalid}, "42"},
    {"7+5=CC", {"7", "12"}, "0"},
    {"7+5=CCC", {}, "0"},
    {"7+5=ccc", {}, "0"},
    {"7+C3=", {"7"}, "3"},
    {"7+5=CCCC", {}, "0"},
    // Keys that are not the calculator's.
    {"7+5Q&=", {"7", "12"}, "0"},
};

TEST(CalculatorEngineTest, KeySequencesGiveTheirTapeAndEntryLine) {
  // Every case gets a new engine, so no tape line, memory or pending operator carries over from
  // the case before.
  for (const KeyCase& c : kKeyCases) {
    FakeRandom random;
    CalculatorEngine engine(random);
    PressAll(engine, c.keys);
    EXPECT_EQ(ShownTape(engine), TapeEndingWith(c.tape)) << "keys: " << c.keys;
    EXPECT_EQ(engine.Entry(), c.entry) << "keys: " << c.keys;
  }
}

TEST(CalculatorEngineTest, MemorySignFollowsStoreAndSecondClear) {
  FakeRandom random;
  CalculatorEngine engine(random);
  PressAll(engine, "42M");
  EXPECT_TRUE(engine.MemorySignShown());
  EXPECT_TRUE(engine.TakeChanges().sign);
  EXPECT_EQ(engine.Memory(), 42);
  // The first clear empties the entry line and spares the memory; it takes a second one directly
  // after it to empty the memory and remove the sign.
  PressAll(engine, "C");
  EXPECT_TRUE(engine.MemorySignShown());
  PressAll(engine, "C");
  EXPECT_FALSE(engine.MemorySignShown());
  EXPECT_EQ(engine.Memory(), 0);
  // Storing 0 shows the sign and leaves the memory empty, so M stores again.
  PressAll(engine, "M");
  EXPECT_TRUE(engine.MemorySignShown());
  // M looks at the memory value and not at the sign. With 0 in memory and the sign showing, "8M"
  // stores 8; going by the sign it would recall 0 and lose the typed 8.
  PressAll(engine, "8M");
  EXPECT_EQ(engine.Memory(), 8);
  EXPECT_EQ(engine.Entry(), "8");
}

// The arrow between the two C keys makes the second one count as a first clear again, so the
// memory survives. The closing M proves it by bringing 42 back to the emptied entry line.
TEST(CalculatorEngineTest, AnExtendedKeyBreaksARunOfClears) {
  FakeRandom random;
  CalculatorEngine engine(random);
  PressAll(engine, "42MC");
  EXPECT_EQ(engine.Press(ExtendedKey(scan::kLeft)), CalcAction::kMove);
  PressAll(engine, "C");
  EXPECT_TRUE(engine.MemorySignShown());
  PressAll(engine, "M");
  EXPECT_EQ(engine.Entry(), "42");
}

// Covers a sign on a zero entry, a foreign letter, equals with nothing pending, a repeated
// operator, a second decimal point and a tab. A needless display change would make the window
// redraw for nothing.
TEST(CalculatorEngineTest, KeysThatDoNothingLeaveTheDisplayAlone) {
  struct {
    const char* before;
    const char* key;
  } const cases[] = {{"", "S"}, {"", "Q"}, {"", "="}, {"5+", "+"}, {"5.", "."}, {"12", "\t"}};
  for (const auto& c : cases) {
    FakeRandom random;
    CalculatorEngine engine(random);
    PressAll(engine, c.before);
    // Reading the changes also resets them. Without this call the opening "0" and the keys in
    // `before` would still be reported below, and the check on the key itself would fail.
    engine.TakeChanges();
    std::string entry = engine.Entry();
    PressAll(engine, c.key);
    EXPECT_FALSE(engine.TakeChanges().display) << c.before << c.key;
    EXPECT_EQ(engine.Entry(), entry) << c.before << c.key;
  }
}

TEST(CalculatorEngineTest, EscapeLeavesAndSignChangeDoesNotScroll) {
  FakeRandom random;
  CalculatorEngine engine(random);
  EXPECT_TRUE(engine.TakeChanges().display);  // the opening shows "0"
  EXPECT_EQ(engine.Press(std::string(1, key::kEsc)), CalcAction::kLeave);
  PressAll(engine, "5S");
  CalcChanges changes = engine.TakeChanges();
  EXPECT_TRUE(changes.display);
  // The sign change edits the entry line in place, whereas the + that follows moves -5 up to the
  // tape, which is what scrolls it.
  EXPECT_FALSE(changes.scrolled);
  EXPECT_EQ(engine.Entry(), "-5");
  PressAll(engine, "+");
  EXPECT_TRUE(engine.TakeChanges().scrolled);
}

// S makes the operand negative before each square, and these squares pass although a plain
// 12000000^ is refused. Five squares take 1e7 through 1e14, 1e28, 1e56 and 1e112 to about 1e224,
// shown with its rounding error. The sixth would be about 1e448, beyond the largest double (about
// 1.8e308), so it must become the error text and not an infinity.
TEST(CalculatorEngineTest, RepeatedSquaresThatOverflowAreNoAnswer) {
  FakeRandom random;
  CalculatorEngine engine(random);
  PressAll(engine, "10000000S^S^S^S^S^");
  EXPECT_EQ(engine.Tape()[4], "9.999999999999994e+223");
  PressAll(engine, "S^");
  EXPECT_EQ(engine.Tape()[4], kInvalid);
  EXPECT_EQ(engine.Entry(), "0");
}

TEST(CalculatorEngineTest, RandomNumberIsAWholeNumberFrom1To100) {
  FakeRandom random;
  // One value is used per N, in this order. Both ends of the range are covered: 0.0 gives 1 and
  // 0.999999 gives 100. In between, 0.4261 times 100 is 42.61, cut to 42 and raised by 1 to 43.
  random.script = {0.0, 0.999999, 0.4261};
  CalculatorEngine engine(random);
  PressAll(engine, "N");
  EXPECT_EQ(engine.Entry(), "1");
  PressAll(engine, "n");
  EXPECT_EQ(engine.Entry(), "100");
  PressAll(engine, "N");
  EXPECT_EQ(engine.Entry(), "43");
  // The script is used up by now, so these presses run on whatever the fake supplies next, and
  // just the range and wholeness are checked.
  for (int i = 0; i < 200; ++i) {
    PressAll(engine, "N");
    double v = NumberValue(engine.Entry());
    EXPECT_TRUE(v >= 1 && v <= 100 && v == std::floor(v)) << engine.Entry();
  }
}

// The zero before the point is dropped and negative zero loses its sign. Plain digits reach up to
// 1e20 and down to 1e-7; 1e21 and 1.5e-8 switch to an exponent of at least two digits.
TEST(CalculatorNumberText, FormsAsTheDisplayShowsThem) {
  struct {
    double value;
    const char* text;
  } const cases[] = {
      {0, "0"},        {-0.0, "0"},          {0.5, ".5"},        {-0.5, "-.5"},
      {12, "12"},      {1000000, "1000000"}, {2.5, "2.5"},       {1e20, "100000000000000000000"},
      {1e21, "1e+21"}, {1.5e-8, "1.5e-08"},  {1e-7, ".0000001"}, {1.0 / 3, ".3333333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

// The display is 26 columns wide, so a longer text would not fit. Long candidates are tried on
// purpose: -1.2345678901234567e-7 in plain digits takes a sign, a point, six zeros and 17 digits,
// 25 in all. The comparison is exact, so the text must keep every digit that matters.
TEST(CalculatorNumberText, ReadsBackToTheSameValueWithin26Columns) {
  const double values[] = {-std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::min(),
                           -1.2345678901234567e-7,
                           -9.999999999999999e20,
                           355687428096000,
                           -1.0 / 7,
                           2.0 / 3 * 1e-5,
                           123456789.123456789};
  for (double v : values) {
    std::string text = FormatNumber(v);
    EXPECT_LE(text.size(), 26u) << text;
    EXPECT_EQ(NumberValue(text), v) << text;
    EXPECT_NE(text.substr(0, 2), "0.") << text;
    EXPECT_NE(text.substr(0, 3), "-0.") << text;
  }
}

// Text without a number reads as 0 and raises no error. That covers a lone point or sign, which
// can stand on the entry line while typing, and the error text.
TEST(CalculatorNumberText, ReadsTypedAndShownTexts) {
  struct {
    const char* text;
    double value;
  } const cases[] = {
      {".", 0},   {"", 0},  {"  12", 12}, {"-.5", -0.5},       {"1e+21", 1e21},
      {"abc", 0}, {"-", 0}, {"+7", 7},    {"1.5e-08", 1.5e-8}, {"SORRY, INVALID ANSWER!", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberValue(c.text), c.value) << c.text;
}

class CalculatorScreenTest : public DeskFixture {
 protected:
  // The window as the screen shows it: columns 40-80 of every row, in UTF-8.
  std::string Picture() const { return ScreenText(console, 1, 25, 40, 80); }

  // Runs the calculator on the keys, leaving it with Escape.
  Next Run(const std::string& keys) {
    console.Type(keys);
    console.Press(key::kEsc);
    return Calculator(*desk);
  }

  // The screen just before the Escape: the calculator still shown.
  void RunAndKeepOpen(const std::string& keys) {
    // No Escape is queued, so the calculator goes on waiting until the fake console gives up and
    // throws. The exception leaves Calculator before the window is hidden, and the screen can then
    // be examined.
    console.Type(keys);
    console.patience = 5;
    EXPECT_THROW(Calculator(*desk), std::runtime_error);
  }
};

// The picture after "7+5=12MCM^": 7 and 12 come from the sum, then 12 is stored, cleared, recalled
// and squared to 144. Screen rows 3-7 hold the five tape lines and row 8 the entry line, so 144
// stands in both.
const char* const kOpenedAfterKeys =
    "╔═══════════════════════════════════════╗\n"
    "║  ┌─┐ ╔══════════════════════════╗     ║\n"
    "║  │M│ ║                          ║     ║\n"
    "║  └─┘ ║                          ║     ║\n"
    "║      ║                         7║     ║\n"
    "║      ║                        12║     ║\n"
    "║      ║                       144║     ║\n"
    "║      ║                       144║     ║\n"
    "║      ╚══════════════════════════╝     ║\n"
    "║  ┌────┐  ┌────┐  ┌──────┐  ┌───────┐  ║\n"
    "║  │P(π)│  │R(√)│  │S(+/-)│  │N(RND#)│  ║\n"
    "║  └────┘  └────┘  └──────┘  └───────┘  ║\n"
    "║   ┌───┐  ┌───┐  ┌───┐  ┌───┐  ┌───┐   ║\n"
    "║   │ 7 │  │ 8 │  │ 9 │  │ ! │  │ C │   ║\n"
    "║   └───┘  └───┘  └───┘  └───┘  └───┘   ║\n"
    "║   ┌───┐  ┌───┐  ┌───┐  ┌───┐  ┌───┐   ║\n"
    "║   │ 4 │  │ 5 │  │ 6 │  │ X │  │ / │   ║\n"
    "║   └───┘  └───┘  └───┘  └───┘  └───┘   ║\n"
    "║   ┌───┐  ┌───┐  ┌───┐  ┌───┐  ┌───┐   ║\n"
    "║   │ 1 │  │ 2 │  │ 3 │  │ + │  │ - │   ║\n"
    "║   └───┘  └───┘  └───┘  └───┘  └───┘   ║\n"
    "║   ┌───┐  ┌───┐  ┌───┐  ┌───┐  ┌───┐   ║\n"
    "║   │ 0 │  │ . │  │ ^ │  │ = │  │ M │   ║\n"
    "║   └───┘  └───┘  └───┘  └───┘  └───┘   ║\n"
    "╚═══════════════════════════════════════╝\n";

TEST_F(CalculatorScreenTest, WindowShowsItsBoxesKeysTapeAndMemorySign) {
  SetUpScreen();
  // Columns 1-39 lie left of the window's frame, which starts at column 40.
  std::string before = console.Row(5).substr(0, 39);
  RunAndKeepOpen("7+5=12MCM^");
  EXPECT_EQ(Picture(), kOpenedAfterKeys);
  // The main screen stays beside it: no shadow, nothing moved.
  EXPECT_EQ(console.Row(5).substr(0, 39), before);
  EXPECT_EQ(console.AttrAt(1, 40), 0x0E);   // yellow double frame
  EXPECT_EQ(console.AttrAt(2, 47), 0x07);   // display box
  EXPECT_EQ(console.AttrAt(8, 73), 0x0A);   // tape in light green
  EXPECT_EQ(console.AttrAt(8, 60), 0x0A);   // the blanks before it too
  EXPECT_EQ(console.AttrAt(3, 44), 0x0A);   // memory sign
  EXPECT_EQ(console.AttrAt(11, 43), 0x07);  // function key box
  EXPECT_EQ(console.AttrAt(11, 44), 0x0F);  // its label in white
  EXPECT_EQ(console.AttrAt(14, 46), 0x0F);  // keypad label 7
  EXPECT_EQ(console.AttrAt(14, 44), 0x07);  // keypad box
}

TEST_F(CalculatorScreenTest, TwoClearsEraseTheSignButKeepTheTape) {
  SetUpScreen();
  RunAndKeepOpen("7+5=42MCC");
  // Columns 43-45 are the whole width of the sign's box, so its sides must go together with the M.
  EXPECT_EQ(console.Text(3, 43, 3), "   ");
  EXPECT_EQ(console.Text(7, 48, 26), std::string(24, ' ') + "12");
}

TEST_F(CalculatorScreenTest, ThreeClearsBlankTheTape) {
  SetUpScreen();
  RunAndKeepOpen("7+5=CCC");
  // Rows 3-7 are the tape. The entry line on row 8 is checked apart, because it falls back to 0
  // and does not go blank.
  for (int row = 3; row <= 7; ++row) EXPECT_EQ(console.Text(row, 48, 26), std::string(26, ' '));
  EXPECT_EQ(console.Text(8, 48, 26), std::string(25, ' ') + "0");
}

TEST_F(CalculatorScreenTest, ArrowsSlideTheWindowBetweenColumns2And41Only) {
  SetUpScreen();
  console.PressExtended(scan::kRight);  // already at the right edge
  console.PressExtended(scan::kUp);
  console.PressExtended(scan::kDown);
  // The way from column 41 to 2 takes 39 steps, so the last six of these 45 presses push against
  // the left edge and must be ignored.
  for (int i = 0; i < 45; ++i) console.PressExtended(scan::kLeft);
  RunAndKeepOpen("");
  EXPECT_EQ(desk->popup.placement.column, 2);
  EXPECT_EQ(desk->popup.placement.row, 2);
  EXPECT_EQ(console.Text(1, 1, 3), "\xC9\xCD\xCD");
  EXPECT_EQ(console.Text(2, 2, 2), "  ");
  // The display box's corner moved from column 47 to 8, the same 39 columns as the frame, so the
  // contents travel with the window.
  EXPECT_EQ(console.Text(2, 8, 1), "\xC9");
}

TEST_F(CalculatorScreenTest, EscapeHidesTheWindowAndGoesBackToTheCommandLoop) {
  SetUpScreen();
  std::string mainScreen;
  // Row gives characters without colours, so this compares the text of the main screen before and
  // after.
  for (int row = 1; row <= 25; ++row) mainScreen += console.Row(row);
  Next next = Run("12+30=");
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  EXPECT_TRUE(desk->wm.IsHidden(1));
  std::string after;
  for (int row = 1; row <= 25; ++row) after += console.Row(row);
  EXPECT_EQ(after, mainScreen);
}

}  // namespace
