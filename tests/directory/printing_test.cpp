// The directory listing on a printer that fails when told to, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "codes/scan_codes.h"
#include "directory/screens.h"
#include "fakes/desk_fixture.h"
#include "toolkit/console_services.h"

namespace {

// Fails the writes whose numbers (from 1, counted over the whole run) are
// listed, so a test can switch the printer off and on again; notes what the
// screen showed at every write.
class FlakyPrinter : public Printer {
 public:
  explicit FlakyPrinter(FakeConsole& console) : console_(console) {}
  bool Open() override {
    ++opens;
    return true;
  }
  bool Write(std::string_view bytes) override {
    ++attempts;
    shownAtWrite.push_back(console_.Text(8, 3, 75));
    if (failing.count(attempts)) return false;
    // A printer that keeps the desk waiting a while before it takes these.
    for (int i = 0; waiting.count(attempts) && i < 5; ++i) {
      if (!KeepWaitingNow()) return false;
    }
    printed += bytes;
    return true;
  }
  bool Close() override {
    ++closes;
    return !failClose;
  }
  std::set<int> failing;
  std::set<int> waiting;
  bool failClose = false;
  int attempts = 0, opens = 0, closes = 0;
  std::string printed;
  std::vector<std::string> shownAtWrite;

 private:
  FakeConsole& console_;
};

const std::string kHeading = "\f         Name           Phone Number                      Notes\r" +
                             std::string(78, '-') + "\r\n";
const std::string kClosing = "\f\r\n";
const std::string kPrompt =
    "   Press 'Enter' To Print The Phone Directory, Or Press 'Escape' To Exit.  ";
const std::string kNotReady =
    " The Printer Is Not Ready! Press 'Escape' to Exit or 'Enter' to Try Again. ";
const std::string kPrinting =
    std::string(22, ' ') + "Printing Phone Directory" + std::string(29, ' ');

std::string Numbered(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", i);
  return text;
}

// Entry i of the bulk directories: "Person 001" and "555-0001".
std::string BulkLine(int i) {
  return "Person " + Numbered(i) + " ---------- 555-0" + Numbered(i) + " -------- " +
         std::string(38, ' ') + "\r\n";
}

std::string BulkLines(int from, int to) {
  std::string lines;
  for (int i = from; i <= to; ++i) lines += BulkLine(i);
  return lines;
}

class PrintingTest : public DeskFixture {
 protected:
  PrintingTest() {
    RebuildDesk(FakeServices({.printer = &flaky}));
    console.patience = 5;
  }

  void LoadBulk(int count) {
    for (int i = 1; i <= count; ++i) AddEntry("Person " + Numbered(i), "555-0" + Numbered(i), "");
    SetUpScreen();
  }

  // Runs the screen to its end with the keys given.
  Next Print(const std::string& keys = "\r") {
    console.Type(keys);
    return PrintDirectory(*desk);
  }

  // Runs the screen until it waits for a key that never comes.
  void PrintAndStay(const std::string& keys = "\r") {
    console.Type(keys);
    EXPECT_THROW(PrintDirectory(*desk), std::runtime_error);
  }

  FlakyPrinter flaky{console};
};

TEST_F(PrintingTest, ThePromptAndEscapeBeforePrinting) {
  LoadBulk(2);
  PrintAndStay("");
  EXPECT_EQ(console.Text(8, 3, 75), kPrompt);
  EXPECT_EQ(console.AttrAt(8, 3), ColourAttr(15, 0));
  EXPECT_EQ(console.At(7, 2).ch, 0xC9);  // the double-line frame
  EXPECT_EQ(console.AttrAt(7, 2), ColourAttr(12, 0));

  console.Type("x");  // other keys are not answers
  Next next = Print("\x1b");
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(flaky.opens, 0);
  EXPECT_EQ(flaky.printed, "");
  EXPECT_TRUE(desk->wm.IsHidden(1));
}

TEST_F(PrintingTest, EntryLinesFillWithHyphensToTheirColumns) {
  const std::string fullName = "Katherine Worthingtox";  // 21 characters
  AddEntry("Bob", "555-1234", "Plumber");
  AddEntry(fullName, "1234567890123456789", "Notes run the full width of 38 chars!!");
  AddEntry("", "", "");
  AddEntry("Cy", "1234567890123456", "");
  AddEntry("Di", "555 12" + std::string(11, ' ') + "99", "");  // only the first 17 count
  SetUpScreen();

  Next next = Print();
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  const std::string expected =
      kHeading + "Bob ----------------- 555-1234 -------- Plumber" + std::string(31, ' ') + "\r\n" +
      fullName + " 12345678901234567 Notes run the full width of 38 chars!!\r\n" +
      // An empty name or number is a blank and hyphens to the column's end.
      " --------------------  ---------------- " + std::string(38, ' ') + "\r\n" +
      "Cy ------------------ 1234567890123456  " + std::string(38, ' ') + "\r\n" +
      "Di ------------------ 555 12 ---------- " + std::string(38, ' ') + "\r\n" + kClosing;
  EXPECT_EQ(flaky.printed, expected);
  EXPECT_EQ(flaky.opens, flaky.closes);
  EXPECT_TRUE(desk->wm.IsHidden(1));
}

TEST_F(PrintingTest, FiftyEntriesToAPage) {
  const struct {
    int count;
    std::string expected;
  } kCases[] = {
      {120, kHeading + BulkLines(1, 50) + kHeading + BulkLines(51, 100) + kHeading +
                BulkLines(101, 120) + kClosing},
      // The fiftieth line opens a new page even when nothing follows.
      {50, kHeading + BulkLines(1, 50) + kHeading + kClosing},
      {49, kHeading + BulkLines(1, 49) + kClosing},
  };
  for (const auto& c : kCases) {
    desk->table = DirectoryTable{};
    flaky.printed.clear();
    LoadBulk(c.count);
    Print();
    EXPECT_EQ(flaky.printed, c.expected) << c.count << " entries";
  }
}

TEST_F(PrintingTest, PrintingIsShownInBlinkingWhileTheLinesGo) {
  LoadBulk(1);
  flaky.failClose = true;  // so the end waits with the screen still up
  PrintAndStay();
  ASSERT_FALSE(flaky.shownAtWrite.empty());
  EXPECT_EQ(flaky.shownAtWrite.front(), kPrinting);
}

TEST_F(PrintingTest, APrinterThatIsNotReadyShowsItsPopUp) {
  LoadBulk(3);
  flaky.failing = {1};
  PrintAndStay();
  EXPECT_EQ(console.Text(8, 3, 75), kNotReady);
  EXPECT_EQ(console.AttrAt(8, 3), ColourAttr(12, 0));
  EXPECT_EQ(flaky.attempts, 1);  // nothing more is sent while it waits
}

TEST_F(PrintingTest, EnterGoesOnWithTheNextEntryWithoutResendingTheFailedLine) {
  LoadBulk(3);
  flaky.failing = {3};  // heading, entry 1, then entry 2 fails
  Next next = Print("\r\r");
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(flaky.printed, kHeading + BulkLine(1) + BulkLine(3) + kClosing);
  // The printing message is back for the lines after the failure.
  EXPECT_EQ(flaky.shownAtWrite.at(3), kPrinting);
  EXPECT_TRUE(desk->wm.IsHidden(1));
}

TEST_F(PrintingTest, AFailedPageHeadingIsTriedAgainAfterTheNextEntry) {
  LoadBulk(53);
  flaky.failing = {52};  // the heading after the fiftieth entry
  Print("\r\r");
  EXPECT_EQ(flaky.printed, kHeading + BulkLines(1, 51) + kHeading + BulkLines(52, 53) + kClosing);
}

TEST_F(PrintingTest, ASecondPrintStartsAgainFromTheFirstEntry) {
  LoadBulk(3);
  Print();
  const int firstRun = flaky.attempts;
  flaky.printed.clear();
  flaky.failing = {firstRun + 1};  // the second listing's first heading
  Print("\r\r");
  EXPECT_EQ(flaky.printed, BulkLines(1, 3) + kClosing);
}

TEST_F(PrintingTest, EscapeAtTheNotReadyPopUpAbandonsWhatIsLeft) {
  LoadBulk(3);
  flaky.failing = {3};
  Next next = Print("\r\x1b");
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(flaky.printed, kHeading + BulkLine(1));
  EXPECT_EQ(flaky.attempts, 3);
  EXPECT_EQ(flaky.opens, flaky.closes);  // a print command is not left running
  EXPECT_TRUE(desk->wm.IsHidden(1));
}

TEST_F(PrintingTest, EscWhileThePrinterKeepsTheDeskWaitingGivesPrintingUp) {
  LoadBulk(3);
  flaky.waiting = {2, 3};
  // The first wait lets its line go; in the second, a key that means
  // nothing here, then Esc.
  console.Type("\r");
  for (int i = 0; i < 5; ++i) console.keys.push_back("");  // no key yet
  console.Type("x\x1b");
  Next next = PrintDirectory(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(flaky.printed, kHeading + BulkLine(1));
  EXPECT_EQ(flaky.attempts, 3) << "nothing more is sent";
  EXPECT_EQ(flaky.opens, flaky.closes);
  for (const std::string& shown : flaky.shownAtWrite) EXPECT_EQ(shown, kPrinting);
  EXPECT_TRUE(desk->wm.IsHidden(1));
  EXPECT_TRUE(console.keys.empty());
}

TEST_F(PrintingTest, APrinterThatFailsAsItClosesIsNotReady) {
  LoadBulk(2);
  flaky.failClose = true;
  PrintAndStay();
  EXPECT_EQ(console.Text(8, 3, 75), kNotReady);
  EXPECT_EQ(flaky.printed, kHeading + BulkLines(1, 2) + kClosing);
}

TEST_F(PrintingTest, HelpAtThePromptAndAtTheNotReadyPopUp) {
  LoadBulk(1);
  // No viewer: help answers its notice, and the screen ends in it.
  console.PressExtended(scan::kF1);
  Next next = PrintDirectory(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kNotice));
  EXPECT_EQ(desk->help.helpTopic, "P - Prin");

  desk->help.helpTopic.clear();
  flaky.failing = {1};
  console.Press('\r');
  console.PressExtended(scan::kF1);
  next = PrintDirectory(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kNotice));
  EXPECT_EQ(desk->help.helpTopic, "P - Prin");
  EXPECT_EQ(flaky.opens, flaky.closes);
}

}  // namespace
