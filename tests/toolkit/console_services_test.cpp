// The toolkit's console operations: display detection, colour attributes,
// cell images, key codes, the keyboard queue and pauses.
#include "toolkit/console_services.h"

#include <gtest/gtest.h>

#include <csignal>

#include "codes/scan_codes.h"
#include "fakes/fakes.h"

namespace {

TEST(ConsoleServices, DetectDisplayFollowsTheConsoleColours) {
  FakeConsole console;
  // The result hangs on the console's colour flag: type 6 with monochrome 0 for colour, type 1
  // with monochrome 1 without.
  DisplayInfo colour = DetectDisplay(console);
  EXPECT_EQ(colour.displayType, 6);
  EXPECT_EQ(colour.monochrome, 0);
  console.colours = false;
  DisplayInfo mono = DetectDisplay(console);
  EXPECT_EQ(mono.displayType, 1);
  EXPECT_EQ(mono.monochrome, 1);
}

TEST(ConsoleServices, ColourAttr) {
  struct Case {
    int foreground, background, attr;
  };
  // The foreground's low four bits are added to 16 times the background's low three. Bit 16 of the
  // foreground or bit 8 of the background adds 128: 31 on 1 gives 15 + 16 + 128 = 159, and so does
  // 15 on 9. 47 on 17 has neither of these bits and gives 15 + 16 = 31.
  const Case cases[] = {
      {31, 1, 159}, {15, 9, 159}, {7, 0, 7},    {14, 1, 30},
      {0, 7, 112},  {16, 0, 128}, {47, 17, 31},  // higher bits are ignored
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColourAttr(c.foreground, c.background), c.attr)
        << c.foreground << " on " << c.background;
}

TEST(ConsoleServices, CharCodeAt) {
  struct Case {
    std::string text;
    int n, code;
  };
  // Positions count from 1, and one outside the text gives -1. The result is the unsigned code, so
  // "\xB3" is 179 and not negative.
  const Case cases[] = {
      {ExtendedKey(scan::kF1), 2, 59},
      {ExtendedKey(scan::kF1), 1, 0},
      {ExtendedKey(scan::kF1), 3, -1},
      {"", 1, -1},
      {"\xB3", 1, 179},
      {"abc", 3, 'c'},
      {"abc", 0, -1},
      {"abc", -2, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CharCodeAt(c.text, c.n), c.code) << c.n;
}

TEST(ConsoleServices, KeyCodes) {
  EXPECT_EQ(OrdinaryKey(13), "\r");
  EXPECT_EQ(OrdinaryKey(200), "\xC8");
  // The length is given because the key starts with a zero byte, at which a plain literal would
  // end.
  EXPECT_EQ(ExtendedKey(scan::kDel), std::string("\0\x53", 2));
  EXPECT_EQ(ScanCodeOf(ExtendedKey(scan::kDown)), scan::kDown);
  EXPECT_EQ(ScanCodeOf(ExtendedKey(200)), 200);
  // An extended key is exactly two bytes, the first of them 0. These have no byte, one byte, a
  // first byte of 1, and three bytes.
  for (const KeyCode& notExtended : {KeyCode{}, KeyCode("H"), KeyCode("\x01H"), KeyCode(3, '\0')})
    EXPECT_EQ(ScanCodeOf(notExtended), -1) << notExtended.size();
}

TEST(ConsoleServices, UsScanCodes) {
  struct Case {
    int code, scan;
  };
  // Shifted and unshifted characters share a key. Codes 1-26 give the key of the letter typed with
  // Ctrl, so 13 gives 50, the same as 'm'.
  const Case cases[] = {
      {'A', 30}, {'a', 30}, {'Z', 44}, {'m', 50},  {1, 30},   {13, 50},  {26, 44},  {27, 26},
      {28, 43},  {29, 27},  {30, 7},   {31, 12},   {' ', 57}, {'1', 2},  {'9', 10}, {'0', 11},
      {'!', 2},  {'@', 3},  {')', 11}, {'-', 12},  {'_', 12}, {'=', 13}, {'+', 13}, {'{', 26},
      {'}', 27}, {';', 39}, {':', 39}, {'\'', 40}, {'"', 40}, {'`', 41}, {'~', 41}, {'\\', 43},
      {'|', 43}, {',', 51}, {'<', 51}, {'.', 52},  {'>', 52}, {'/', 53}, {'?', 53},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UsScanCode(static_cast<std::uint8_t>(c.code)), c.scan) << c.code;
}

TEST(ConsoleServices, PutCellsWritesAnEightyColumnImage) {
  std::vector<Cell> image(3 * 80);
  // Row 2, column 79 is cell 80 + 78; the number before the text is added to that index, as with
  // the 5 below.
  PutCells(image, 0, "ab", 2, 79, 0x1E);
  EXPECT_EQ(image[80 + 78], (Cell{'a', 0x1E}));
  EXPECT_EQ(image[80 + 79], (Cell{'b', 0x1E}));
  PutCells(image, 5, "c", 1, 1, 7);
  EXPECT_EQ(image[5], (Cell{'c', 7}));
  // A text running past either end of the image loses those cells only.
  PutCells(image, 0, "xyz", 3, 79, 0x70);
  EXPECT_EQ(image[239], (Cell{'y', 0x70}));
  // p and q would fall at -2 and -1, so only r is stored.
  PutCells(image, -2, "pqr", 1, 1, 0x70);
  EXPECT_EQ(image[0], (Cell{'r', 0x70}));
  EXPECT_EQ(image.size(), 240u);
}

TEST(ConsoleServices, StuffKeysQueuesAtMostFifteenAfterEmptyingTheQueue) {
  FakeConsole console;
  Keyboard keyboard(console);
  keyboard.StuffKeys("zz");
  keyboard.StuffKeys("abcdefghijklmnopqrst");
  // The earlier "zz" is gone, and of the 20 characters the last five are dropped.
  ASSERT_EQ(keyboard.Queue().size(), 15u);
  EXPECT_EQ(keyboard.Queue().front(), (std::pair<std::uint8_t, std::uint8_t>{'a', 30}));
  EXPECT_EQ(keyboard.Queue().back(), (std::pair<std::uint8_t, std::uint8_t>{'o', 24}));
  console.Type("!");
  std::string read;
  // Fifteen reads empty the queue; only then does the sixteenth take the "!" from the console.
  for (int i = 0; i < 16; ++i) read += keyboard.ReadKey();
  EXPECT_EQ(read, "abcdefghijklmno!");
}

TEST(ConsoleServices, StuffKeysTakesExtendedKeysAndReadKeyGivesThemBack) {
  FakeConsole console;
  Keyboard keyboard(console);
  keyboard.StuffKeys(
      std::string("\0\x4F"
                  "x\r\0",
                  5));  // End, x, Enter, a lone 0
  using Key = std::pair<std::uint8_t, std::uint8_t>;
  // The lone 0 at the end has no scan code after it, so nothing is queued for it.
  EXPECT_EQ(keyboard.Queue(), (std::deque<Key>{{0, scan::kEnd}, {'x', 45}, {13, 50}}));
  EXPECT_EQ(keyboard.ReadKey(), ExtendedKey(scan::kEnd));
  EXPECT_EQ(keyboard.ReadKey(), "x");
  EXPECT_EQ(keyboard.ReadKey(), "\r");
  // With nothing left in the queue or on the console, a read returns an empty key.
  EXPECT_EQ(keyboard.ReadKey(), "");
  keyboard.StuffKeys("q");
  keyboard.FlushQueue();
  EXPECT_TRUE(keyboard.Queue().empty());
}

TEST(ConsoleServices, InsertToggleFlipsOnEveryInsRead) {
  FakeConsole console;
  Keyboard keyboard(console);
  console.PressExtended(scan::kIns);
  console.PressExtended(scan::kDel);
  console.Type("R");  // the letter whose code is Ins's scan code
  // Pressing Ins changes nothing yet: the toggle flips when the key is read.
  EXPECT_FALSE(keyboard.InsertState());
  keyboard.ReadKey();
  EXPECT_TRUE(keyboard.InsertState());
  keyboard.ReadKey();
  keyboard.ReadKey();
  EXPECT_TRUE(keyboard.InsertState());
  keyboard.StuffKeys(std::string("\0\x52", 2));  // a queued Ins counts too
  keyboard.ReadKey();
  EXPECT_FALSE(keyboard.InsertState());
  keyboard.SetInsertState(true);
  EXPECT_TRUE(keyboard.InsertState());
}

TEST(ConsoleServices, DelayWaitsOneUnitMoreThanAsked) {
  struct Case {
    int n;
    std::int64_t ms;
  };
  for (const Case c : {Case{0, 0}, Case{-5, 0}, Case{1, 2}, Case{10, 11}, Case{3000, 3001}}) {
    FakeClock clock;
    Delay(clock, c.n);
    EXPECT_EQ(clock.sleptMs, c.ms) << c.n;
    const volatile std::sig_atomic_t never = 0;
    EXPECT_TRUE(DelayUnlessStopped(clock, c.n, never));
    // The interruptible pause lasts as long as the plain one, so the total doubles.
    EXPECT_EQ(clock.sleptMs, 2 * c.ms) << c.n;
  }
}

TEST(ConsoleServices, DelayUnlessStoppedGivesUpWithinASlice) {
  // A clock on which a signal's request arrives 120 ms into the pause.
  struct SignalledClock : FakeClock {
    void SleepMs(int ms) override {
      FakeClock::SleepMs(ms);
      // Checked after the time is added, so the request comes at the end of the sleep that reaches
      // 120 ms.
      if (sleptMs >= 120) stop = 1;
    }
    volatile std::sig_atomic_t stop = 0;
  };
  SignalledClock clock;
  // The pause asked for is 4,455 ms, but the flag must be noticed within one slice of being set,
  // hence the upper bound below.
  EXPECT_FALSE(DelayUnlessStopped(clock, 45 * 99, clock.stop));
  EXPECT_GE(clock.sleptMs, 120);
  EXPECT_LE(clock.sleptMs, 120 + kDelaySliceMs);
  // Already asked: no pause at all.
  EXPECT_FALSE(DelayUnlessStopped(clock, 3000, clock.stop));
  EXPECT_LE(clock.sleptMs, 120 + kDelaySliceMs);
}

}  // namespace
