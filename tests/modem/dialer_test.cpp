#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "codes/scan_codes.h"
#include "desk/call_log.h"
#include "desk/popups.h"
#include "modem/modem_control.h"
#include "modem/modem_desk.h"
#include "modem/screens.h"
#include "platform/child_process.h"
#include "platform/file_size_limit.h"
#include "program/command_loop.h"
#include "program/driver.h"

namespace {

// Window 1 of the DIALER lies at screen row 2, column 40.
constexpr int kTop = 2, kLeft = 40;
std::string Pad(const std::string& s, std::size_t n) {
  return s + std::string(n - s.size(), ' ');
}

// A text with the NUL bytes it holds.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

const std::string kHeader =
    "        NAME                 NUMBER             DATE         TIME      ELAPSED\r\n" +
    std::string(79, '-') + "\r\n";

class Dialer : public ModemDesk {
 protected:
  void SetUp() override {
    AddEntry("Ann Smith", "555-1234", "");
    desk->table.current = 1;
  }
  // The directory entry's call, then `keys` on the call screen.
  Next Call(const std::string& keys = "x") {
    screen.Press(13);
    screen.Type(keys);
    return ReadyToDial(*desk);
  }
  // A logged call on a fresh desk over `port`: the call screen reads no key
  // `waits` times (while the reply comes in), then a key hangs up.
  Next CallOver(SerialPort& port, int waits) {
    UsePort(port);
    SetUp();
    desk->settings.logCalls = 2;
    screen.Press(13);
    for (int i = 0; i < waits; ++i) screen.keys.push_back("");
    screen.Type("x");
    return ReadyToDial(*desk);
  }
  // Text of the DIALER window as the last frame that showed it.
  std::string Window(int row, int column, int width) const {
    for (auto f = screen.frames.rbegin(); f != screen.frames.rend(); ++f)
      if ((*f)[kTop].find("DIALER") != std::string::npos)
        return (*f)[kTop + row - 2].substr(kLeft + column - 2, width);
    return {};
  }
  std::string LineStart(const std::string& who, const std::string& number,
                        const std::string& time) {
    return who + Pad(number, 17) + "   " + "12-22-2026" + "    " + time + "    ";
  }
};

TEST(DialCommandTest, EachCaseOfTheTable) {
  struct Case {
    const char* what;
    CallMode dialMode;
    bool ignorePrefix;
    const char* prefix;
    int toneDial;
    std::string field;
    std::string command, number;
    const char* suffix = "";
  };
  const std::string x = Pad("X  555-1234", 30);
  const std::string plain = Pad("  555-1234", 30);
  const std::string far = std::string(17, ' ') + "9" + std::string(12, ' ');
  const Case cases[] = {
      {"X ignores the prefix", CallMode::kEntry, true, "ATDT9,", 1, x, "ATDT" + x.substr(1),
       x.substr(1)},
      {"no prefix keeps blanks", CallMode::kEntry, false, "", 2, plain, "ATDP" + plain, plain},
      {"prefix carries the command", CallMode::kEntry, false, "ATDT9,", 1, plain,
       "ATDT9," + plain.substr(2), plain.substr(2)},
      {"number only past column 17", CallMode::kEntry, false, "ATDT9,", 1, far,
       "ATDT9," + far.substr(17), far.substr(17)},
      {"keypad Enter skips the prefix", CallMode::kManual, false, "ATDT9,", 1, "", "ATDT5551",
       "5551"},
      {"keypad Tab without a prefix", CallMode::kManualWithPrefix, false, "", 2, "", "ATDP5551",
       "5551"},
      {"keypad Tab with a prefix", CallMode::kManualWithPrefix, false, "ATDT9,", 1, "",
       "ATDT9,5551", "5551"},
      // A suffix ends the number at once; the log's number keeps its blanks.
      {"suffix after the field", CallMode::kEntry, false, "", 1, plain, "ATDT  555-1234;", plain,
       ";"},
      {"suffix after an X entry", CallMode::kEntry, true, "ATDT9,", 1, x, "ATDT  555-1234;",
       x.substr(1), ";"},
      {"suffix after a prefix", CallMode::kEntry, false, "ATDT9,", 1, plain, "ATDT9,555-1234;",
       plain.substr(2), ";"},
      {"suffix after the keypad's number", CallMode::kManual, false, "", 1, "", "ATDT5551;", "5551",
       ";"},
      {"a suffix of several characters", CallMode::kManualWithPrefix, false, "", 1, "",
       "ATDT5551;H0", "5551", ";H0"},
  };
  for (const Case& c : cases) {
    Settings s;
    s.dialPrefix = c.prefix;
    s.toneDial = static_cast<std::int16_t>(c.toneDial);
    DialPlan plan = DialCommand(s, c.dialMode, c.ignorePrefix, c.field, "5551", c.suffix);
    EXPECT_EQ(plan.command, c.command) << c.what;
    EXPECT_EQ(plan.number, c.number) << c.what;
  }
}

TEST_F(Dialer, ReadyToDialHeadingColumn) {
  struct Case {
    std::string name;
    CallMode dialMode;
    int column;
    std::string whom;
  };
  const Case cases[] = {
      {"", CallMode::kEntry, 13, ""},
      {"ABCDEFGHIJKLMNOPQRSTU", CallMode::kEntry, 3, "ABCDEFGHIJKLMNOPQRSTU"},
      {"Ann Smith", CallMode::kEntry, 9, "Ann Smith"},
      {"Ann Smith", CallMode::kManual, 8, "Manual Dial"},
      // Bytes from the file show as glyphs: the form feed blanks nothing.
      {"Ann\fSmith\a", CallMode::kEntry, 8, "Ann\fSmith\a"},
  };
  for (const Case& c : cases) {
    desk->table.Current().SetName(c.name);
    desk->call.dialMode = c.dialMode;
    desk->call.manualNumber = "5551";
    screen.Press(27);
    EXPECT_TRUE(ReadyToDial(*desk).Is(Next::Kind::kCommandLoop));
    EXPECT_TRUE(screen.Showed(kTop + 3, kLeft + c.column - 1, "Ready to Dial: " + c.whom))
        << c.name;
  }
  EXPECT_TRUE(serial.log.empty());  // Esc dials nothing
}

TEST_F(Dialer, ReadyToDialLayout) {
  // Looked at while it waits for keys: the fake gives up then.
  screen.patience = 5;
  EXPECT_THROW(ReadyToDial(*desk), std::runtime_error);
  EXPECT_EQ(Window(2, 1, 39), std::string(17, ' ') + "DIALER" + std::string(16, ' '));
  EXPECT_EQ(screen.AttrAt(kTop + 1, kLeft), 0x1F);
  EXPECT_EQ(Window(4, 9, 24), "Ready to Dial: Ann Smith");
  EXPECT_EQ(screen.AttrAt(kTop + 3, kLeft + 8), 0x0E);
  EXPECT_EQ(screen.AttrAt(kTop + 3, kLeft + 23), 0x0F);
  EXPECT_EQ(Window(7, 3, 12), "At: 555-1234");
  EXPECT_EQ(screen.AttrAt(kTop + 6, kLeft + 2), 0x0E);
  EXPECT_EQ(screen.AttrAt(kTop + 6, kLeft + 6), 0x0F);
  EXPECT_EQ(Window(10, 4, 33), "Pick up the telephone handset and");
  EXPECT_EQ(Window(11, 4, 28), "press the Enter key to dial.");
  EXPECT_EQ(screen.AttrAt(kTop + 10, kLeft + 3), 0x0B);
  EXPECT_EQ(screen.AttrAt(kTop + 10, kLeft + 13), 0x0F);  // Enter
  EXPECT_EQ(Window(13, 5, 31), "Press the Escape key to cancel.");
  EXPECT_EQ(screen.AttrAt(kTop + 12, kLeft + 14), 0x0F);  // Escape
  EXPECT_EQ(Window(15, 4, 32), "(Remember to hang up the handset");
  EXPECT_EQ(Window(16, 5, 30), "after you complete this call.)");
  EXPECT_EQ(screen.AttrAt(kTop + 14, kLeft + 3), 0x0C);
  EXPECT_EQ(screen.At(kTop - 1, kLeft - 1).ch, 0xC9);  // the yellow frame
  EXPECT_EQ(screen.AttrAt(kTop - 1, kLeft - 1), 0x0E);
}

TEST_F(Dialer, NumberShownWithAndWithoutThePrefix) {
  desk->settings.dialPrefix = "ATDT9,";
  screen.Press(27);
  ReadyToDial(*desk);
  EXPECT_EQ(Window(7, 7, 8), "ATDT9,  ");
  EXPECT_EQ(Window(8, 7, 8), "555-1234");

  desk->table.Current().SetNumber("x  555-1234");
  screen.Press(27);
  ReadyToDial(*desk);
  EXPECT_EQ(Window(7, 7, 10), "555-1234  ");
  EXPECT_EQ(Window(8, 7, 8), std::string(8, ' '));
  // The X holds through the call: the number is dialled without the prefix.
  Call();
  EXPECT_EQ(serial.sent, "ATDT" + Pad("  555-1234", 29) + "\r\nAT\r\n");
}

// The modem's reply arrives after the flush at open.
class ReplyingPort : public FakeSerialPort {
 public:
  explicit ReplyingPort(std::string reply) : reply_(std::move(reply)) {}
  void SerialFlushInput() override {
    FakeSerialPort::SerialFlushInput();
    for (char c : reply_) incoming.push_back(static_cast<std::uint8_t>(c));
  }

 private:
  std::string reply_;
};

// The reply line as each frame of the call showed it, without repeats.
std::vector<std::string> RepliesShown(const RecordingConsole& screen) {
  std::vector<std::string> shown;
  for (const auto& frame : screen.frames) {
    if (frame[kTop + 12].compare(kLeft, 11, "Modem Says:") != 0) continue;
    std::string text = frame[kTop + 12].substr(kLeft + 12, 26);
    text.erase(text.find_last_not_of(' ') + 1);
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  }
  return shown;
}

TEST_F(Dialer, CallDialsShowsRepliesAndHangsUpOnAKey) {
  ReplyingPort port("OK\r\nCONNECT");
  EXPECT_TRUE(CallOver(port, 20).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(port.sent, "ATDT" + Pad("555-1234", 30) + "\r\nAT\r\n");
  EXPECT_FALSE(port.SerialIsOpen());
  EXPECT_TRUE(desk->call.callActive);
  EXPECT_TRUE(screen.Showed(kTop + 5, kLeft + 8, "Now Dialing: Ann Smith"));
  EXPECT_TRUE(screen.Showed(kTop + 7, kLeft + 14, "At: 12:00:00"));
  EXPECT_TRUE(screen.Showed(kTop + 9, kLeft + 9, "Elapsed: 00:00:00"));
  EXPECT_TRUE(screen.Showed(kTop + 11, kLeft + 6, "Press any key to exit dial."));
  EXPECT_TRUE(screen.Showed(kTop + 7, kLeft + 11, "Hanging Up Modem!"));
  // OK stays through CR and LF and is replaced when the next letter arrives.
  const std::vector<std::string> expected = {"",    "O",    "OK",    "C",      "CO",
                                             "CON", "CONN", "CONNE", "CONNEC", "CONNECT"};
  EXPECT_EQ(RepliesShown(screen), expected);
}

TEST_F(Dialer, TheCallScreenSleepsOnTheKeyboardAndThePortTogether) {
  ReplyingPort port("OK");
  port.waitDescriptor = 42;
  screen.recordWaits = true;
  CallOver(port, 5);
  ASSERT_FALSE(screen.waits.empty());
  EXPECT_EQ(screen.waits.front(), std::make_pair(1000, -1));  // ready to dial: the keyboard
  // On the call screen: the port too, and never past the next second; no
  // sleep at all while a byte of the reply waits (the first pass).
  const std::vector<std::pair<int, int>> call(screen.waits.begin() + 1, screen.waits.end());
  EXPECT_EQ(call.size(), 5u);
  for (auto [ms, descriptor] : call) {
    EXPECT_EQ(descriptor, 42);
    EXPECT_GT(ms, 0);
    EXPECT_LE(ms, 1000);
  }
}

TEST_F(Dialer, LongReplyIsCutTo26) {
  ReplyingPort port("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
  CallOver(port, 40);
  EXPECT_EQ(RepliesShown(screen).back(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST_F(Dialer, CallLogFirstCallSecondCallAndF10) {
  ASSERT_TRUE(Call().Is(Next::Kind::kCommandLoop));
  EXPECT_TRUE(desk->call.logLinePending);
  const std::string first = LineStart(Pad("Ann Smith", 21) + "   #", "555-1234", "12:00:00");
  EXPECT_EQ(ReadFile("DIALLOG.LOG"), kHeader + first);

  // The second call completes the first line with the time up to its dial.
  clock.Advance(65'000);  // 12:01:05 and a bit now
  AddEntry("Bob", "X9,555-9876", "");
  desk->table.current = 2;
  ASSERT_TRUE(Call().Is(Next::Kind::kCommandLoop));
  const std::string second = LineStart(Pad("Bob", 21) + "   #", "9,555-9876", "12:01:05");
  EXPECT_EQ(ReadFile("DIALLOG.LOG"), kHeader + first + "00:01:05\r\n" + second);

  // F10 on any screen that polls ends the call and completes its line.
  clock.Advance(8'000);
  screen.PressExtended(scan::kF10);
  PollKey(*desk);
  EXPECT_FALSE(desk->call.callActive);
  EXPECT_FALSE(desk->call.logLinePending);
  EXPECT_EQ(desk->call.callLog, nullptr);
  const std::string log = ReadFile("DIALLOG.LOG");
  EXPECT_EQ(log, kHeader + first + "00:01:05\r\n" + second + "00:00:09\r\n");
  EXPECT_EQ(log.size(), kHeader.size() + 2 * 81);

  // F10 without a pending line leaves the log alone.
  screen.PressExtended(scan::kF10);
  PollKey(*desk);
  EXPECT_EQ(ReadFile("DIALLOG.LOG"), log);
}

TEST_F(Dialer, TheLogLineHoldsNoControlByteAndKeepsItsColumns) {
  // Old fixed-record files pad their names with NUL bytes; a hand-edited
  // PHONELIS may hold a CR or an ESC anywhere.
  const std::string name = Bytes("Ann\0Smith\r\x1b[2J\0");
  desk->table.Entry(1).SetName(name);
  ASSERT_TRUE(Call().Is(Next::Kind::kCommandLoop));
  clock.Advance(3'000);
  screen.PressExtended(scan::kF10);
  PollKey(*desk);
  EXPECT_EQ(ReadFile("DIALLOG.LOG"),
            kHeader + LineStart(Pad("Ann Smith  [2J ", 21) + "   #", "555-1234", "12:00:00") +
                "00:00:03\r\n");
  EXPECT_EQ(desk->table.Entry(1).Name(), Pad(name, 21));
}

// A number edited into PHONELIS by hand, or a card from someone else, may
// hold anything: the modem is sent only what a dial string holds (a CR or a
// ";" would start a command of the number's own), the log no control byte,
// and the entry keeps what it holds.
TEST_F(Dialer, TheModemIsSentOnlyWhatADialStringHolds) {
  struct Case {
    const char* what;
    std::string number;
    const char* suffix;
    std::string dialled;  // the number part of the dial command and of the log
  };
  const Case cases[] = {
      {"CR, NUL and ESC", Bytes("555\rATS0=1&W\r\0\x1b[2J"), "", "555T01W2"},
      {"a GSM command after a ;", "555;+CCFC=0,3,\"+19005550199\"", "", "555+0,3,+19005550199"},
      {"the ; of the suffix alone", "555;+CCFC=0,3,\"+19005550199\"", ";", "555+0,3,+19005550199"},
      {"what people write is kept", "+1 (555) 010-1234,,#12*", "", "+1 (555) 010-1234,,#12*"},
      {"dial modifiers in either case", "T9W555p1", "", "T9W555p1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsePort(serial);
    SetUp();
    std::filesystem::remove(dir / "DIALLOG.LOG");
    serial.sent.clear();
    interpreter.settings["RINGDECK_DIAL_SUFFIX"] = c.suffix;
    desk->table.Entry(1).SetNumber(c.number);
    ASSERT_TRUE(Call().Is(Next::Kind::kCommandLoop));
    // The field's own blanks stay; a suffix goes right after the number.
    const std::string field =
        *c.suffix ? c.dialled : c.dialled + std::string(30 - c.number.size(), ' ');
    EXPECT_EQ(serial.sent, "ATDT" + field + c.suffix + "\r\nAT\r\n");
    EXPECT_EQ(serial.sent.find(";+"), std::string::npos);
    const std::string log = ReadFile("DIALLOG.LOG");
    ASSERT_GE(log.size(), kHeader.size() + 71);
    EXPECT_EQ(log.substr(kHeader.size() + 25, 17), Pad(c.dialled, 30).substr(0, 17));
    for (char byte : log) EXPECT_TRUE(byte >= 32 || byte == '\r' || byte == '\n') << int(byte);
    EXPECT_EQ(desk->table.Entry(1).Number(), Pad(c.number, 30));
    FinishCallLog(*desk);
  }
}

// The disk fills up after a call's line was begun: the end of the line
// cannot be written. What the line holds stays, and the user is told.
TEST_F(Dialer, ALogThatCannotBeFinishedIsADiskErrorWithItsReason) {
  ASSERT_TRUE(Call().Is(Next::Kind::kCommandLoop));
  const std::string begun = ReadFile("DIALLOG.LOG");
  {
    FileSizeLimit full(begun.size());
    // F10 on whatever screen: the notice follows on the main screen.
    screen.PressExtended(scan::kF10);
    PollKey(*desk);
    EXPECT_FALSE(desk->call.logLinePending);
    EXPECT_EQ(desk->call.callLog, nullptr);
    EXPECT_EQ(desk->files.pendingDiskError, "DIALLOG.LOG: File too large");
    Next next = CommandLoop(*desk);
    ASSERT_TRUE(next.Is(Next::Kind::kNotice));
    EXPECT_EQ(next.text, kDiskErrorNotice);
    EXPECT_EQ(next.detail, "DIALLOG.LOG: File too large");
    Dispatch(*desk, next);
    EXPECT_TRUE(screen.Showed(8, 22, kDiskErrorNotice));
    EXPECT_TRUE(screen.Showed(9, 23, "DIALLOG.LOG: File too large"));
    EXPECT_EQ(ReadFile("DIALLOG.LOG"), begun);
  }

  // Room again for a call; then the disk fills before the next one, which
  // is not dialled to be logged where nothing can be written.
  ASSERT_TRUE(Call().Is(Next::Kind::kCommandLoop));
  {
    const std::string sent = serial.sent;
    FileSizeLimit full(ReadFile("DIALLOG.LOG").size());
    Next next = Call();
    ASSERT_TRUE(next.Is(Next::Kind::kNotice));
    EXPECT_EQ(next.detail, "DIALLOG.LOG: File too large");
    EXPECT_EQ(serial.sent, sent);
  }

  // And on the way out the user hears of it once the terminal is back.
  ASSERT_TRUE(Call().Is(Next::Kind::kCommandLoop));
  const std::size_t size = ReadFile("DIALLOG.LOG").size();
  FileSizeLimit fuller(size);
  Shutdown(*desk);
  ASSERT_EQ(desk->shutdownProblems.size(), 1u);
  EXPECT_EQ(desk->shutdownProblems[0], "the last call's elapsed time is not in the call log: " +
                                           (dir / "DIALLOG.LOG").string() + ": File too large");
}

TEST_F(Dialer, ManualDialLogLineAndAnExistingLogInOtherCase) {
  WriteFile("diallog.log", "old line\r\n");
  desk->call.dialMode = CallMode::kManualWithPrefix;
  desk->call.manualNumber = "5551234";
  desk->settings.dialPrefix = "ATDT9,";
  Call();
  EXPECT_EQ(serial.sent, "ATDT9,5551234\r\nAT\r\n");
  EXPECT_EQ(ReadFile("diallog.log"),
            "old line\r\n" + LineStart("Manual Dial             #", "5551234", "12:00:00"));
  int logs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    logs += entry.path().filename() == "diallog.log" || entry.path().filename() == "DIALLOG.LOG";
  EXPECT_EQ(logs, 1);
}

TEST_F(Dialer, CallPastMidnightHangsUpOnTimeAndLogsTheRightElapsedTime) {
  clock.SetTime(23, 59, 50);
  desk->settings.hangupWait = 10;
  screen.patience = 3000;  // a wait that never ends fails within 30 s of fake time
  screen.Press(13);
  ASSERT_TRUE(ReadyToDial(*desk).Is(Next::Kind::kCommandLoop));
  // The wait counted from the dial, across midnight: hung up just after 00:00:00.
  EXPECT_EQ(serial.sent.substr(serial.sent.size() - 4), "AT\r\n");
  EXPECT_LT(clock.msOfDay, 2000);
  EXPECT_EQ(clock.day, 23);

  clock.Advance(20'000 - clock.msOfDay);  // 00:00:20
  screen.PressExtended(scan::kF10);
  PollKey(*desk);
  const std::string log = ReadFile("DIALLOG.LOG");
  EXPECT_EQ(log.substr(log.size() - 10), "00:00:30\r\n");
  EXPECT_EQ(log.substr(kHeader.size() + 59, 8), "23:59:50");
}

TEST_F(Dialer, ALineLeftUnfinishedIsEndedBeforeTheNextCall) {
  const std::string killed = kHeader + LineStart(Pad("Bob", 21) + "   #", "555-1", "10:00:00");
  const struct {
    const char* what;
    std::string old;
    std::string lead;
  } cases[] = {
      {"cut off before its elapsed time", killed, "\r\n"},
      {"cut off between CR and LF", killed + "00:00:07\r", "\n"},
      {"ended", killed + "00:00:07\r\n", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("DIALLOG.LOG", c.old);
    ASSERT_TRUE(Call().Is(Next::Kind::kCommandLoop));
    const std::string line =
        LineStart(Pad("Ann Smith", 21) + "   #", "555-1234", desk->call.callStartTime);
    EXPECT_EQ(ReadFile("DIALLOG.LOG"), c.old + c.lead + line);
    FinishCallLog(*desk);
  }
}

TEST_F(Dialer, TheOpenLogIsNotHandedToOtherPrograms) {
  ASSERT_TRUE(Call().Is(Next::Kind::kCommandLoop));
  ASSERT_NE(desk->call.callLog, nullptr);
  EXPECT_TRUE(fcntl(fileno(desk->call.callLog), F_GETFD) & FD_CLOEXEC);
}

TEST_F(Dialer, ALogThatIsAPipeIsADiskErrorAtOnce) {
  ASSERT_EQ(mkfifo((dir / "DIALLOG.LOG").c_str(), 0644), 0);
  const ChildOutcome outcome = RunInChild([&] {
    Next next = Call();
    return next.Is(Next::Kind::kNotice) && next.text == kDiskErrorNotice &&
           !serial.SerialIsOpen() && !desk->call.logLinePending;
  });
  EXPECT_EQ(outcome, ChildOutcome::kTrue);
}

TEST_F(Dialer, ZeroWaitHangsUpOnTheFirstPass) {
  desk->settings.hangupWait = 0;
  screen.Press(13);
  ASSERT_TRUE(ReadyToDial(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(serial.sent, "ATDT" + Pad("555-1234", 30) + "\r\nAT\r\n");
}

TEST_F(Dialer, LoggingOffLeavesTheLogUntouchedButTimesTheCall) {
  desk->settings.logCalls = 2;
  Call();
  EXPECT_FALSE(FileExists("DIALLOG.LOG"));
  EXPECT_TRUE(desk->call.callActive);
  EXPECT_FALSE(desk->call.logLinePending);
}

TEST_F(Dialer, TheDialSuffixSettingEndsEveryDialCommand) {
  interpreter.settings["RINGDECK_DIAL_SUFFIX"] = ";";
  EXPECT_TRUE(Call().Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(serial.sent, "ATDT555-1234;\r\nAT\r\n");
  const std::string log = ReadFile("DIALLOG.LOG");
  ASSERT_GE(log.size(), kHeader.size() + 42);
  EXPECT_EQ(log.substr(kHeader.size() + 25, 17), Pad("555-1234", 17));
}

TEST_F(Dialer, F10DuringTheCallEndsItAndTheWindowStays) {
  screen.Press(13);
  screen.PressExtended(scan::kF10);
  screen.keys.push_back("");
  screen.Type("x");
  ReadyToDial(*desk);
  EXPECT_FALSE(desk->call.callActive);
  EXPECT_FALSE(desk->call.logLinePending);
  const std::string log = ReadFile("DIALLOG.LOG");
  EXPECT_EQ(log.substr(log.size() - 10), "00:00:00\r\n");
  EXPECT_NE(serial.sent.find("AT\r\n"), std::string::npos);  // hung up after all
}

TEST_F(Dialer, FailuresOnThePortAndTheDisk) {
  serial.failOpen = true;
  EXPECT_TRUE(Call().Is(Next::Kind::kModemNotResponding));
  EXPECT_FALSE(FileExists("DIALLOG.LOG"));
  EXPECT_FALSE(desk->call.callActive);

  // A log that cannot be opened: the dialling modem is hung up before the
  // notice, and the call is not logged.
  serial.failOpen = false;
  serial.log.clear();
  std::filesystem::create_directory(dir / "DIALLOG.LOG");
  Next next = Call();
  ASSERT_TRUE(next.Is(Next::Kind::kNotice));
  EXPECT_EQ(next.text, kDiskErrorNotice);
  EXPECT_TRUE(screen.ShowedInRow(9, "Hanging Up Modem!"));
  const std::vector<std::string> tail(serial.log.end() - 4, serial.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"send AT\r\n", "dtr 0", "dtr 0", "close"}));
  EXPECT_FALSE(serial.SerialIsOpen());
  EXPECT_FALSE(desk->call.logLinePending);
  EXPECT_EQ(desk->call.callLog, nullptr);
}

}  // namespace
