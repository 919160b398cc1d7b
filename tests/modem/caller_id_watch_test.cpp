/*
 * Drives the caller ID watch through the desk's clock tick, feeding modem bytes into the fake port
 * and checking the bottom screen row, the port's log and the incoming-call file. The order
 * matters: TurnOn installs the watch, the next tick opens the port and flushes its input, and only
 * bytes that arrive after that are read, on the following tick. Time moves only when a test
 * advances the fake clock, so the logged times are exact.
 */
#include "modem/caller_id_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/desk_fixture.h"
#include "modem/screens.h"

namespace {

// Expected once at the top of the file, however many calls follow it.
const std::string kHeader =
    "        NAME                 NUMBER             DATE         TIME      ELAPSED\r\n" +
    std::string(79, '-') + "\r\n";

class CallerIdWatchTest : public DeskFixture {
 protected:
  CallerIdWatchTest() { SetUpScreen(); }
  // The desk as start-up leaves it with the setting at `value`.
  void TurnOn(const std::string& value) {
    // The setting must be in place before the install, which decides from it whether there is a
    // watch at all.
    interpreter.settings[kCallerIdSetting] = value;
    InstallCallerIdWatch(*desk);
  }
  void Arrive(const std::string& bytes) {
    serial.incoming.insert(serial.incoming.end(), bytes.begin(), bytes.end());
  }
  // `seconds` clock ticks, one a second.
  void Seconds(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      // The clock moves before the tick, so work done in the first tick after 12:00:00 is stamped
      // 12:00:01.
      clock.Advance(1000);
      desk->ClockTick();
    }
  }
  // What row 25 shows after the clock, over the main frame's bottom line.
  std::string CallerShown() const {
    const std::string after = console.Row(25).substr(51);
    // The text ends where the frame's double line or corner begins, in CP437 codes. The one blank
    // before it is dropped next, with a guard because substr(1) throws on an empty string.
    const std::string shown = TrimRight(after.substr(0, after.find_first_of("\xCD\xBC")));
    return shown.empty() ? shown : shown.substr(1);
  }
};

TEST_F(CallerIdWatchTest, OffUnlessTheSettingTurnsItOn) {
  for (const char* off : {"", "0", "off", "No"}) {
    TurnOn(off);
    EXPECT_EQ(desk->tickWork, nullptr) << off;
  }
  interpreter.settings.clear();
  InstallCallerIdWatch(*desk);
  EXPECT_EQ(desk->tickWork, nullptr);
  // Without a modem there is nothing to watch.
  RebuildDesk(FakeServices(), [] {
    StartupOptions noModem;
    noModem.noModem = true;
    return noModem;
  }());
  // The rebuilt desk has a new window manager, so its windows must be made again.
  SetUpScreen();
  TurnOn("1");
  EXPECT_EQ(desk->tickWork, nullptr);
}

TEST_F(CallerIdWatchTest, EachFormShowsTheCallerWhileItRingsAndLogsTheCall) {
  struct Case {
    const char* form;
    const char* setting;
    const char* bytes;
    const char* shown;
    const char* logged;  // columns 1-42 of the call's line
  };
  // A directory match supplies the name both on screen and in the log, ahead of the name the modem
  // sends. An unlisted number is shown as the number but logged under the modem's name. A call
  // with rings alone counts as private.
  const Case cases[] = {
      {"Hayes", "1",
       "\r\nRING\r\n\r\nDATE = 1222\r\nTIME = 1200\r\nNMBR = 5550101\r\nNAME = DOE J\r\n",
       "Call: Doe John", "Doe John                #5550101          "},
      {"Hayes unknown", "AT#CID=1", "RING\r\nNMBR = 5550199\r\nNAME = ACME\r\n", "Call: 5550199",
       "ACME                    #5550199          "},
      {"Hayes private", "1", "RING\r\nNMBR = P\r\n", "Call: Private",
       "Private                 #                 "},
      {"Hayes out of area", "1", "RING\r\nNMBR = O\r\n", "Call: Out of Area",
       "Out of Area             #                 "},
      {"GSM", "AT+CLIP=1", "\r\n+CRING: VOICE\r\n\r\n+CLIP: \"+15550101\",145,,,,0\r\n",
       "Call: Doe John", "Doe John                #+15550101        "},
      {"GSM withheld", "AT+CLIP=1", "+CRING: VOICE\r\n+CLIP: \"\",128,,,,1\r\n", "Call: Private",
       "Private                 #                 "},
      {"no caller ID", "1", "RING\r\n", "Call: Private",
       "Private                 #                 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    std::filesystem::remove(dir / kIncomingLogName);
    // The old watch goes before its port is reset. The port is assigned in place, so the desk's
    // reference to it still holds. Later passes add the same entry again, which is harmless since
    // every match gives the same name.
    desk->tickWork.reset();
    serial = FakeSerialPort{};
    AddEntry("Doe John", "1 (555) 0101", "");
    clock.SetTime(12, 0, 0);
    TurnOn(c.setting);
    Seconds(1);
    ASSERT_TRUE(serial.open);
    // A setting of 1 sends the modem nothing; the other settings here are themselves the command
    // to send.
    const std::string command =
        std::string(c.setting) == "1" ? "" : std::string(c.setting) + "\r\n";
    EXPECT_EQ(serial.sent, command);
    Arrive(c.bytes);
    Seconds(1);
    EXPECT_EQ(CallerShown(), c.shown);
    EXPECT_NE(console.Row(25).find("Current Time:  12:00:02"), std::string::npos);
    // Rings every four seconds keep it shown; eight seconds after the
    // last one the call is over.
    Seconds(3);
    Arrive("RING\r\n");
    // The first ring is read at 12:00:02 and the second at 12:00:06, the first of these eight
    // ticks. They end at 12:00:13, seven seconds after that ring, so the call still stands; the
    // next tick makes it eight. The logged 00:00:04 runs from first ring to last.
    Seconds(8);
    EXPECT_EQ(CallerShown(), c.shown);
    EXPECT_FALSE(FileExists(kIncomingLogName));
    Seconds(1);
    EXPECT_EQ(CallerShown(), "");
    EXPECT_EQ(ReadFile(kIncomingLogName),
              kHeader + c.logged + "   12-22-2026    12:00:02    00:00:04\r\n");
  }
}

TEST_F(CallerIdWatchTest, ASecondCallIsAppendedAndLoggingOffWritesNothing) {
  TurnOn("1");
  clock.SetTime(9, 0, 0);
  Seconds(1);
  Arrive("RING\r\nNMBR = 5550101\r\n");
  // Ten ticks outlast the eight-second silence, so the next ring starts a new call. A call with
  // one ring has an elapsed time of zero.
  Seconds(10);
  Arrive("RING\r\n");
  Seconds(10);
  EXPECT_EQ(
      ReadFile(kIncomingLogName),
      kHeader +
          "Incoming Call           #5550101             12-22-2026    09:00:02    00:00:00\r\n" +
          "Private                 #                    12-22-2026    09:00:12    00:00:00\r\n");
  desk->settings.logCalls = 2;
  Arrive("RING\r\n");
  Seconds(10);
  // Each call takes 81 bytes, 79 columns and the line end, so the size shows that the third call
  // added nothing.
  EXPECT_EQ(ReadFile(kIncomingLogName).size(), kHeader.size() + 2 * 81);
}

TEST_F(CallerIdWatchTest, TheDialerGetsThePortAndTheWatchTakesItBackAfterwards) {
  TurnOn("AT+CLIP=1");
  Seconds(1);
  ASSERT_TRUE(serial.open);
  desk->LeavePortToModem();
  EXPECT_FALSE(serial.open);
  // The dialer's own open: what the modem says now is the call's, not the watch's.
  serial.SerialOpen(1, 0, 8, 0, 2400, 0);
  serial.log.clear();
  Arrive("RING\r\n");
  Seconds(2);
  // All six bytes of the ring are still queued, so the watch left the dialer's input alone.
  EXPECT_EQ(serial.incoming.size(), 6u);
  EXPECT_EQ(CallerShown(), "");
  EXPECT_TRUE(serial.log.empty());
  serial.SerialClose();
  // The watch reopens the port here, and its flush discards the ring left over from the dialer's
  // session.
  Seconds(1);
  // A call that rang just before the dial is over by time all the same.
  Arrive("RING\r\nNMBR = 5550101\r\n");
  Seconds(1);
  EXPECT_EQ(CallerShown(), "Call: 5550101");
  desk->LeavePortToModem();
  serial.SerialOpen(1, 0, 8, 0, 2400, 0);
  Seconds(8);
  EXPECT_EQ(CallerShown(), "");
  EXPECT_TRUE(FileExists(kIncomingLogName));
  serial.log.clear();
  serial.SerialClose();
  Seconds(1);
  EXPECT_TRUE(serial.open);
  // The command is 11 characters with its line end, and it is sent again whenever the watch
  // reopens the port.
  EXPECT_EQ(serial.sent.substr(serial.sent.size() - 11), "AT+CLIP=1\r\n");
}

TEST_F(CallerIdWatchTest, APortThatGoesAwayIsOpenedAgainOrTheRowSaysSo) {
  TurnOn("1");
  Seconds(1);
  const std::string open = "open " + std::to_string(desk->settings.comPort);
  // Gone after a long while: opened again at once.
  clock.Advance(CallerIdWatch::kSteadyMs);
  serial.lost = true;
  serial.log.clear();
  Seconds(1);
  EXPECT_EQ(serial.log, (std::vector<std::string>{"close", open, "watch 0", "flush"}));
  EXPECT_TRUE(serial.open);
  // Gone for good (lost at second 1): tried after one second, then two,
  // four, eight.
  serial.failOpen = true;
  serial.log.clear();
  std::vector<int> tries;
  for (int second = 1; second <= 16; ++second) {
    const std::size_t before = serial.log.size();
    Seconds(1);
    // Only the log entries added during this second are counted.
    if (std::count(serial.log.begin() + static_cast<long>(before), serial.log.end(), open))
      tries.push_back(second);
    EXPECT_EQ(CallerShown(), "Caller ID: No Modem") << second;
  }
  // The wait doubles after each failed try: lost at 1, then 1+1=2, 2+2=4, 4+4=8 and 8+8=16.
  EXPECT_EQ(tries, (std::vector<int>{2, 4, 8, 16}));
  // Back again.
  serial.lost = false;
  serial.failOpen = false;
  // The last failed try was at second 16, so a doubled wait of 16 seconds ends well within these
  // 32.
  Seconds(32);
  EXPECT_TRUE(serial.open);
  EXPECT_EQ(CallerShown(), "");
  Arrive("RING\r\nNMBR = 5550101\r\n");
  Seconds(1);
  EXPECT_EQ(CallerShown(), "Call: 5550101");
}

TEST_F(CallerIdWatchTest, ShutdownLogsACallStillRingingAndClosesThePort) {
  TurnOn("1");
  clock.SetTime(9, 0, 0);
  Seconds(1);
  Arrive("RING\r\n");
  Seconds(1);
  // Finish ends the call without waiting out the eight seconds of silence, and the log line must
  // be written by the time it returns.
  desk->tickWork->Finish(*desk);
  EXPECT_FALSE(serial.open);
  EXPECT_EQ(
      ReadFile(kIncomingLogName),
      kHeader +
          "Private                 #                    12-22-2026    09:00:02    00:00:00\r\n");
}
}  // namespace
