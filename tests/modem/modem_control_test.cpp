/*
 * Drives the modem set-up, the hang-up, the not-responding notice and the shutdown path over fake
 * serial ports, a pseudo-terminal and a missing device. A test sets up a port, hands it to
 * UsePort, which rebuilds the desk over it, and then changes settings on the new desk. After the
 * call it checks the returned Next, the port's record of operations and the elapsed time. Apart
 * from the pseudo-terminal test, pauses are measured on the fixture's fake clock, so they can be
 * compared almost to the millisecond. The shutdown tests raise the static Desk::quitRequested from
 * inside a send and must lower it again themselves.
 */
#include "modem/modem_control.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/popups.h"
#include "modem/modem_desk.h"
#include "modem/screens.h"
#include "platform/linux/serial_port.h"
#include "program/driver.h"
#include "settings/screens.h"
#include "tests/platform/serial_pty.h"

namespace {

class ModemControl : public ModemDesk {};

// Records when each port operation happened on the fake clock.
class TimedPort : public FakeSerialPort {
 public:
  // The clock is kept by reference, so an event gets the time at which it happens, not the time
  // the port was made.
  explicit TimedPort(FakeClock& clock) : clock_(clock) {}
  // The mark comes before the base call, here and in the other overrides, so an operation that
  // fails is still recorded, with the time at which it began.
  bool SerialOpen(int port, int irq, int bits, int parity, long speed, int flow) override {
    Mark("open");
    return FakeSerialPort::SerialOpen(port, irq, bits, parity, speed, flow);
  }
  bool SerialSend(std::string_view text) override {
    Mark(std::string(text));
    return FakeSerialPort::SerialSend(text);
  }
  bool SerialSetDtr(int on) override {
    Mark("dtr " + std::to_string(on));
    return FakeSerialPort::SerialSetDtr(on);
  }
  void SerialClose() override {
    Mark("close");
    FakeSerialPort::SerialClose();
  }
  // Operation and clock time in milliseconds, oldest first. Sends are recorded as their bare text,
  // without the "send " that FakeSerialPort's log puts before them.
  std::vector<std::pair<std::string, std::int64_t>> events;

 protected:
  void Mark(std::string what) { events.emplace_back(std::move(what), clock_.monotonic); }
  FakeClock& clock_;
};

// A port whose first command is met by a shutdown request, as when SIGTERM
// arrives while the modem is being told something.
class QuitOnSendPort : public TimedPort {
 public:
  using TimedPort::TimedPort;
  bool SerialSend(std::string_view text) override {
    // The flag goes up before the bytes are passed on, so the command itself is still sent and it
    // is the pause after it that meets the request. Each later send raises it again.
    Desk::quitRequested = 1;
    return TimedPort::SerialSend(text);
  }
};

// Through a real port whose far end answers (or does not): the bytes the
// modem gets, and whether the set-up takes the silence as no modem.
TEST_F(ModemControl, CommandBytesReachTheModemThroughARealPort) {
  // The expected bytes cover the whole talk, so a missing, extra or reordered command fails the
  // row.
  struct Case {
    int volume;
    std::string setupString;
    bool hangUpOnly;
    std::string answer;  // after every command line
    std::string expected;
    Next::Kind next;
  };
  // A pseudo-terminal has no DTR to drop: ATH follows the last AT.
  const Case cases[] = {
      {2, "", false, "\r\nOK\r\n", "ATM1L2\r\n\r\nAT\r\nATH\r\n", Next::Kind::kCommandLoop},
      {0, "ATX4&C1", false, "\r\n0\r", "ATM0\r\nATX4&C1\r\nAT\r\nATH\r\n",
       Next::Kind::kCommandLoop},
      {3, "ATX4", true, "AT\r\r\nOK\r\n", "AT\r\nATH\r\n", Next::Kind::kCommandLoop},
      // A modem that lacks the commands says ERROR: it is there all the same.
      {2, "AT+CMEE=1", false, "\r\nERROR\r\n", "ATM1L2\r\nAT+CMEE=1\r\nAT\r\nATH\r\n",
       Next::Kind::kCommandLoop},
      // Nothing on the far end: the pseudo-terminal takes every byte and
      // says nothing, as a port without a modem does.
      {3, "ATX4", false, "", "ATM1L3\r\nATX4\r\nAT\r\n", Next::Kind::kModemNotResponding},
      {3, "", true, "", "AT\r\n", Next::Kind::kModemNotResponding},
      // Quiet mode and echo off: a pseudo-terminal has no lines to go by.
      {3, "ATQ1E0", false, "", "ATM1L3\r\nATQ1E0\r\nAT\r\nATH\r\n",
       Next::Kind::kCommandLoop},
  };
  // In the first row volume 2 gives ATM1L2, the empty set-up string still sends its bare line end,
  // then come AT and, once the reply is in, ATH. Volume 0 gives ATM0 with no L part. With
  // hangUpOnly the speaker and set-up lines are left out. Where the silence is taken as no modem,
  // the bytes end at AT and no ATH follows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    AnsweringPty modem(3, c.answer);
    LinuxSerialPort port;
    UsePort(port);
    clock.realSleep = true;  // the far end answers in real time
    // The pauses now pass in real time, so the delay is kept small: 30 + 45 + 45 + 30 units at a
    // delay of 1 are about 150 ms a row.
    desk->settings.commandDelay = 1;
    desk->settings.comPort = 3;
    desk->settings.speakerVolume = static_cast<std::int16_t>(c.volume);
    desk->settings.modemSetupString = c.setupString;
    Next next = ModemSetup(*desk, c.hangUpOnly, AfterSetup::kCommandLoop);
    EXPECT_TRUE(next.Is(c.next));
    EXPECT_FALSE(port.SerialIsOpen());
    EXPECT_EQ(modem.Received(), c.expected);
  }
}

// A port whose modem answers the set-up's AT `afterMs` later.
class LateAnswerPort : public FakeSerialPort {
 public:
  // Emptying answerToAt keeps the fake from answering by itself, so the only reply is the one
  // timed here.
  LateAnswerPort(FakeClock& clock, std::int64_t afterMs) : clock_(clock), afterMs_(afterMs) {
    answerToAt = "";
  }
  bool SerialSend(std::string_view text) override {
    // Only the bare AT starts the countdown; the speaker and set-up lines do not match the whole
    // string.
    if (text == "AT\r\n") answerAt_ = clock_.monotonic + afterMs_;
    return FakeSerialPort::SerialSend(text);
  }
  // Nothing runs in the background: the reply arrives when the code under test polls at or after
  // the due time. Resetting answerAt_ hands it over once per AT. With afterMs 0 it is there at the
  // first poll.
  bool SerialDataWaiting() override {
    if (answerAt_ >= 0 && clock_.monotonic >= answerAt_) {
      for (char c : std::string("\r\nOK\r\n")) incoming.push_back(static_cast<std::uint8_t>(c));
      answerAt_ = -1;
    }
    return FakeSerialPort::SerialDataWaiting();
  }

 private:
  FakeClock& clock_;
  std::int64_t afterMs_;
  // Below zero means that no reply is due.
  std::int64_t answerAt_ = -1;
};

// Decides in the order the rows show: a reply or an echo means a modem; silence means none, unless
// the set-up string has Q1 as a command of its own and the lines are not known to be down.
TEST_F(ModemControl, ASilentPortIsNoModemUnlessTheModemIsQuiet) {
  using Lines = SerialPort::ModemLines;
  struct Case {
    const char* what;
    std::string answer, setupString;
    Lines lines;
    Next::Kind next;
  };
  const Case cases[] = {
      {"OK", "\r\nOK\r\n", "", Lines::kUnknown, Next::Kind::kCommandLoop},
      {"echo off, numeric", "\r\n0\r", "ATE0V0", Lines::kUnknown, Next::Kind::kCommandLoop},
      {"nothing", "", "", Lines::kUnknown, Next::Kind::kModemNotResponding},
      {"nothing, lines up", "", "", Lines::kUp, Next::Kind::kModemNotResponding},
      // A reply outweighs the lines: a cable may carry no DSR and CTS.
      {"OK, lines down", "\r\nOK\r\n", "", Lines::kDown, Next::Kind::kCommandLoop},
      {"quiet", "", "ATQ1E0", Lines::kUnknown, Next::Kind::kCommandLoop},
      {"quiet, lines up", "", "ATQ1E0", Lines::kUp, Next::Kind::kCommandLoop},
      {"quiet, lines down", "", "ATQ1E0", Lines::kDown, Next::Kind::kModemNotResponding},
      {"quiet, echo on", "AT\r", "ATQ1", Lines::kDown, Next::Kind::kCommandLoop},
      {"&Q1 is no quiet mode", "", "AT&Q1", Lines::kUnknown, Next::Kind::kModemNotResponding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSerialPort port;
    port.answerToAt = c.answer;
    port.lines = c.lines;
    UsePort(port);
    desk->settings.modemSetupString = c.setupString;
    // The verdict must be the same for both commands. With hangUpOnly the set-up string is not
    // sent, yet its Q1 still counts, because the modem may be quiet from an earlier set-up.
    for (bool hangUpOnly : {false, true})
      EXPECT_TRUE(ModemSetup(*desk, hangUpOnly, AfterSetup::kCommandLoop).Is(c.next));
    EXPECT_FALSE(port.SerialIsOpen());
  }
}

TEST_F(ModemControl, TheReplyMayTakeASecondAfterAShortPause) {
  // The hang-up command: a pause, AT, a pause of the same length, the reply.
  struct Case {
    int commandDelay;
    std::int64_t answerAfterMs;
    Next::Kind next;
    std::int64_t setUpMs;
  };
  const Case cases[] = {
      {0, 0, Next::Kind::kCommandLoop, 0},
      {0, 600, Next::Kind::kCommandLoop, 600},
      {0, 1500, Next::Kind::kModemNotResponding, 1000},
      // The pause after AT (30 x 99 units) is longer: no wait beyond it.
      {99, 1500, Next::Kind::kCommandLoop, 2 * 2971},
      {99, 5000, Next::Kind::kModemNotResponding, 2 * 2971},
  };
  // At delay 99 a pause is 30 x 99 + 1 = 2971 ms. AT goes out at 2971, so a reply 1500 ms later is
  // due at 4471, inside the second pause, which ends at 5942; one 5000 ms later is due at 7971,
  // too late. At delay 0 the wait ends with the reply, at 600, or gives up at 1000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answerAfterMs);
    LateAnswerPort port(clock, c.answerAfterMs);
    UsePort(port);
    desk->settings.commandDelay = static_cast<std::int16_t>(c.commandDelay);
    const std::int64_t start = clock.monotonic;
    EXPECT_TRUE(ModemSetup(*desk, true, AfterSetup::kCommandLoop).Is(c.next));
    // An exact match: an early reply must end the extra wait at once, but must not shorten the
    // pause after AT.
    EXPECT_EQ(clock.monotonic - start, c.setUpMs);
  }
}

// Delay 0 checks that no fixed pause hides beside the scaled ones.
TEST_F(ModemControl, PausesFollowTheCommandDelayAndDtrDropsBeforeClose) {
  for (int delay : {10, 0}) {
    TimedPort port(clock);
    UsePort(port);
    desk->settings.commandDelay = static_cast<std::int16_t>(delay);
    desk->settings.speakerVolume = 1;
    ModemSetup(*desk, false, AfterSetup::kCommandLoop);
    ASSERT_EQ(port.events.size(), 6u);
    const char* order[] = {"open", "ATM1L1\r\n", "\r\n", "AT\r\n", "dtr 0", "close"};
    // Each factor is the pause before the event of the same index, in multiples of the command
    // delay. At delay 10 the bare line end must come 450 to 452 ms after ATM1L1.
    const int factors[] = {0, 30, 45, 45, 30, 0};
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(port.events[i].first, order[i]);
      // Nothing comes before the open, so it has no gap to measure.
      if (i == 0) continue;
      std::int64_t gap = port.events[i].second - port.events[i - 1].second;
      EXPECT_GE(gap, factors[i] * delay) << "delay " << delay << " before " << order[i];
      EXPECT_LE(gap, factors[i] * delay + 2) << "delay " << delay << " before " << order[i];
    }
  }
}

TEST_F(ModemControl, AResizeDuringTheSetUpIsPaintedAtOnce) {
  // The terminal changes size as the port opens; the pauses that follow
  // take 1.5 seconds.
  class ResizeOnOpenPort : public TimedPort {
   public:
    ResizeOnOpenPort(FakeClock& clock, FakeConsole& console)
        : TimedPort(clock), console_(console) {}
    bool SerialOpen(int port, int irq, int bits, int parity, long speed, int flow) override {
      console_.resized = true;
      // The count is taken before the pauses begin, so that a later, higher count proves a repaint
      // after the resize.
      shownAtOpen = console_.shows;
      return TimedPort::SerialOpen(port, irq, bits, parity, speed, flow);
    }
    bool SerialSend(std::string_view text) override {
      // A send that finds the resize still pending leaves this empty, and a later send may fill it
      // with a later time, which the test's time limit is there to catch.
      if (!answeredBy)
        answeredBy = console_.resized ? std::nullopt : std::optional(clock_.monotonic);
      return TimedPort::SerialSend(text);
    }
    int shownAtOpen = 0;
    std::optional<std::int64_t> answeredBy;

   private:
    FakeConsole& console_;
  };
  ResizeOnOpenPort port(clock, screen);
  UsePort(port);
  desk->settings.commandDelay = 10;
  const std::int64_t start = clock.monotonic;
  ModemSetup(*desk, false, AfterSetup::kCommandLoop);
  ASSERT_TRUE(port.answeredBy.has_value()) << "not painted before the first command";
  // The first pause is 30 x 10 + 1 = 301 ms, so the resize must be dealt with before the first
  // command goes out, give or take one slice.
  EXPECT_LE(*port.answeredBy - start, 301 + kDelaySliceMs);
  // Clearing the flag is not enough; a frame must have been shown too.
  EXPECT_GT(screen.shows, port.shownAtOpen);
}

// The first pass runs first because it must leave no settings file, and the save then makes one.
TEST_F(ModemControl, ContinuesWhereItsCallerAsked) {
  EXPECT_TRUE(ModemSetup(*desk, false, AfterSetup::kFirstPass).Is(Next::Kind::kCommandLoop));
  EXPECT_FALSE(FileExists("CONFDAT.DAT"));
  EXPECT_TRUE(ModemSetup(*desk, false, AfterSetup::kSave).Is(Next::Kind::kCommandLoop));
  EXPECT_TRUE(FileExists("CONFDAT.DAT"));
}

TEST_F(ModemControl, NoModemSendsNothingAndSaveStillSaves) {
  StartupOptions options;
  options.noModem = true;
  UsePort(serial, options);
  // An open popup gives the set-up something to close, so that the IsHidden check below means
  // something even without a modem.
  OpenPopup(*desk, 1, 8, 18, 1, 20, 14, 15);
  Next next = ModemSetup(*desk, false, AfterSetup::kSave);
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  // An empty log means the port was not even opened.
  EXPECT_TRUE(serial.log.empty());
  EXPECT_TRUE(desk->wm.IsHidden(1));
  EXPECT_TRUE(FileExists("CONFDAT.DAT"));
}

TEST_F(ModemControl, PortFailuresEndInTheNotRespondingPath) {
  // Open fails, send fails: the port is closed and nothing is saved.
  for (bool failOpen : {true, false}) {
    FakeSerialPort port;
    port.failOpen = failOpen;
    // Just one of the two failures is on in each pass: first the open, then the first send on an
    // open port.
    port.failSend = !failOpen;
    UsePort(port);
    Next next = ModemSetup(*desk, false, AfterSetup::kSave);
    EXPECT_TRUE(next.Is(Next::Kind::kModemNotResponding));
    EXPECT_FALSE(port.SerialIsOpen());
    EXPECT_FALSE(FileExists("CONFDAT.DAT"));
  }
}

TEST_F(ModemControl, MissingDeviceShowsTheNoticeThenTheSetupScreen) {
  // Points the port at a path in the test's folder, so the open fails on a real device name.
  setenv("RINGDECK_COM2", (dir / "no-such-tty").c_str(), 1);
  LinuxSerialPort port;
  UsePort(port);
  Next next = ModemSetup(*desk, false, AfterSetup::kFirstPass);
  ASSERT_TRUE(next.Is(Next::Kind::kModemNotResponding));

  const std::int64_t before = clock.sleptMs;
  next = ModemNotResponding(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kSetupScreen));
  EXPECT_TRUE(screen.Showed(
      8, 4, "  The Modem Is Not Responding.  Use Configure To Set Another COM Port."));
  EXPECT_GE(clock.sleptMs - before, 3000);
  EXPECT_TRUE(desk->wm.IsHidden(1));

  // Escape is queued before the call, since the screen reads its keys while it runs.
  screen.Press(27);
  SetupScreen(*desk);
  EXPECT_TRUE(screen.ShowedInRow(3, " SETUP MENU "));
  // The environment belongs to the whole process, so the setting would otherwise reach later
  // tests.
  unsetenv("RINGDECK_COM2");
}

TEST_F(ModemControl, HangUpShowsItsMessageAndDropsDtrTwice) {
  TimedPort port(clock);
  UsePort(port);
  OpenPopup(*desk, 1, 2, 40, 16, 39, 14, 14);
  ASSERT_TRUE(port.SerialOpen(2, 0, 8, 0, 300, 0));
  // The hang-up works on a port that is already open; dropping the open made here lets the events
  // start at AT.
  port.events.clear();
  EXPECT_TRUE(HangUpModem(*desk));
  EXPECT_TRUE(screen.Showed(9, 51, "Hanging Up Modem!"));
  EXPECT_EQ(screen.AttrAt(9, 51), 0x8F);  // white, blinking
  ASSERT_EQ(port.events.size(), 4u);
  EXPECT_EQ(port.events[0].first, "AT\r\n");
  EXPECT_EQ(port.events[1].first, "dtr 0");
  EXPECT_EQ(port.events[2].first, "dtr 0");
  EXPECT_EQ(port.events[3].first, "close");
  EXPECT_GE(port.events[1].second - port.events[0].second, 300);
  EXPECT_GE(port.events[2].second - port.events[1].second, 450);

  // A port that fails on the way is still closed, and the failure is told.
  FakeSerialPort failing;
  // A new desk has none of the earlier popups, so the call's popup is opened again.
  UsePort(failing);
  OpenPopup(*desk, 1, 2, 40, 16, 39, 14, 14);
  failing.SerialOpen(2, 0, 8, 0, 300, 0);
  // Set after the open, so that the failure strikes the hang-up's own send.
  failing.failSend = true;
  EXPECT_FALSE(HangUpModem(*desk));
  EXPECT_FALSE(failing.SerialIsOpen());
}

// The shutdown row has no AT: it drops DTR at once and says ATH. The call's hang-up drops DTR a
// second time after ATH.
TEST_F(ModemControl, WhereDtrCannotBeDroppedEachHangUpSaysATHAsWell) {
  struct Case {
    const char* what;
    std::vector<std::string> tail;  // the port's last operations
  };
  const Case cases[] = {
      {"set-up", {"send AT\r\n", "dtr 0", "send ATH\r\n", "close"}},
      {"hang-up command", {"send AT\r\n", "dtr 0", "send ATH\r\n", "close"}},
      {"call's hang-up", {"send AT\r\n", "dtr 0", "send ATH\r\n", "dtr 0", "close"}},
      {"shutdown", {"dtr 0", "send ATH\r\n", "close"}},
  };
  for (const Case& c : cases) {
    // A std::string makes the comparisons below go by text, not by pointer.
    const std::string what = c.what;
    FakeSerialPort port;
    port.dropsDtr = false;
    UsePort(port);
    if (what == "set-up" || what == "hang-up command") {
      EXPECT_TRUE(ModemSetup(*desk, what != "set-up", AfterSetup::kCommandLoop)
                      .Is(Next::Kind::kCommandLoop));
    } else {
      OpenPopup(*desk, 1, 2, 40, 16, 39, 14, 14);
      ASSERT_TRUE(port.SerialOpen(2, 0, 8, 0, 300, 0));
      if (what == "shutdown")
        HangUpBeforeExit(*desk);
      else
        EXPECT_TRUE(HangUpModem(*desk));
    }
    // Checked first, as the iterator below would otherwise start before the log's beginning.
    ASSERT_GE(port.log.size(), c.tail.size()) << c.what;
    EXPECT_EQ(std::vector<std::string>(port.log.end() - c.tail.size(), port.log.end()), c.tail)
        << c.what;
  }
}

TEST_F(ModemControl, ShutdownDuringASetUpOrACallHangsUpBeforeTheClose) {
  struct Case {
    const char* what;
    int commandDelay;
    bool call;
    std::int64_t dtrDown;  // 45 x the delay, at most a second (+1 of Delay)
  };
  const Case cases[] = {
      {"set-up", 99, false, 1001},
      {"set-up", 10, false, 451},
      {"call", 99, true, 1001},
  };
  for (const Case& c : cases) {
    QuitOnSendPort port(clock);
    UsePort(port);
    AddEntry("Ann", "555-1234", "");
    desk->table.current = 1;
    desk->settings.commandDelay = static_cast<std::int16_t>(c.commandDelay);
    // Keys are queued up front because RunDriver returns only once the shutdown has ended the run.
    if (c.call) screen.Type("\r\r");  // Enter on the entry, Enter to dial
    RunDriver(*desk,
              c.call ? Next::CommandLoop() : Next::ModemSetup(false, AfterSetup::kFirstPass));
    // The flag is static and outlives this desk; left up, it would cut the next case short.
    Desk::quitRequested = 0;

    // Four events in all: no further command may follow the one that met the request.
    ASSERT_EQ(port.events.size(), 4u) << c.what;
    EXPECT_EQ(port.events[0].first, "open") << c.what;
    EXPECT_EQ(port.events[1].first.substr(0, 4), c.call ? "ATDT" : "ATM1") << c.what;
    EXPECT_EQ(port.events[2].first, "dtr 0") << c.what;
    EXPECT_EQ(port.events[3].first, "close") << c.what;
    const std::int64_t cut = port.events[2].second - port.events[1].second;
    // The set-up's pause (45 x 99 units) gives way within a slice; the
    // dial's short pause is waited out, so that the call is logged.
    EXPECT_LE(cut, c.call ? 10 * c.commandDelay + 1 + kDelaySliceMs : kDelaySliceMs) << c.what;
    // 45 x 99 = 4455 is cut to 1000, and 45 x 10 = 450 stays; the extra 1 makes 1001 and 451.
    EXPECT_EQ(port.events[3].second - port.events[2].second, c.dtrDown) << c.what;
    if (!c.call) continue;
    const std::string log = ReadFile("DIALLOG.LOG");  // the line got its elapsed time
    // One 81-byte line follows the first 161 bytes. Its elapsed time starts at offset 71 and takes
    // 8 characters, up to the line end at 79. The size is asserted first because the offsets below
    // rest on it.
    ASSERT_EQ(log.size(), 161u + 81u) << log;
    EXPECT_EQ(log.substr(161 + 71, 6), "00:00:");
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  }
}

TEST_F(ModemControl, SaveIsStillMadeWhenAShutdownCutsItsSetUpShort) {
  QuitOnSendPort port(clock);
  UsePort(port);
  desk->settings.commandDelay = 99;
  // Called without the driver, so the exception reaches the test instead of ending a run.
  EXPECT_THROW(ModemSetup(*desk, false, AfterSetup::kSave), ShutdownRequested);
  Desk::quitRequested = 0;
  // Comparing the whole contents shows that the save was complete, not merely begun.
  EXPECT_EQ(ReadFile("CONFDAT.DAT"), FormatSettings(desk->settings));
}

}  // namespace
