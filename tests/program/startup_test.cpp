#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <utility>
#include <vector>

#include "accessories/screens.h"
#include "codes/scan_codes.h"
#include "desk/popups.h"
#include "fakes/desk_fixture.h"
#include "platform/child_process.h"
#include "platform/peak_memory.h"
#include "program/dial_on_start.h"
#include "program/driver.h"
#include "program/title_screen.h"

namespace {
class StartUpTest : public DeskFixture {};
}  // namespace

TEST(TitleBanner, FitsItsWindowAndUsesBlocksOnly) {
  for (const char* row : kBanner) {
    std::string r = row;
    EXPECT_LE(r.size(), 57u);
    for (char c : r) {
      unsigned char u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u == ' ' || u == 219 || u == 221 || u == 222) << int(u);
    }
  }
}

TEST_F(StartUpTest, TitleThenMainScreenWithTheModemNotice) {
  desk->options.noModem = true;
  const Next first = StartUp(*desk);
  // The slides: 26 + 20 + 13 steps of 11 units.
  EXPECT_GE(clock.sleptMs, (26 + 20 + 13) * 11);
  EXPECT_TRUE(desk->clockEnabled);
  EXPECT_TRUE(first.Is(Next::Kind::kModemSetup));
  EXPECT_FALSE(first.hangUpOnly);
  EXPECT_EQ(first.afterSetup, AfterSetup::kFirstPass);
  EXPECT_FALSE(desk->wm.IsHidden(1));
  EXPECT_EQ(ReadFile("PHONELIS"), "1\r\n" + std::string(89, ' ') + "\r\n");
  EXPECT_EQ(console.Text(8, 18, 35), " Ringdeck Is Setting Up The Modem. ");
  EXPECT_EQ(console.AttrAt(8, 18), 0x0F);
  EXPECT_EQ(console.AttrAt(7, 17), 0x0E);  // its frame
  EXPECT_EQ(console.Text(1, 16, 15), " Ringdeck V1.4 ");

  // The first pass sets up the modem, hides the notice; Esc leaves.
  console.Press(key::kEsc);
  RunDriver(*desk, first);
  EXPECT_FALSE(desk->clockEnabled);
  EXPECT_FALSE(desk->wm.IsOpen(1));  // the manager is shut down
}

TEST_F(StartUpTest, AKeyDuringTheTitleFinishesItAndWaitsForTheMainScreen) {
  desk->options.noModem = true;
  StartUp(*desk);
  const std::vector<Cell> played = console.display;
  const int playedMs = clock.sleptMs;

  // Esc and Enter only finish the title (Esc would end the run at the main
  // screen); any other key goes on to the main screen.
  const std::pair<KeyCode, KeyCode> cases[] = {
      {ExtendedKey(scan::kDown), ExtendedKey(scan::kDown)},
      {OrdinaryKey(key::kEsc), {}},
      {OrdinaryKey(key::kEnter), {}},
  };
  for (const auto& [pressed, queued] : cases) {
    RebuildDesk(FakeServices(), desk->options);
    clock.sleptMs = 0;
    console.keys.push_back(pressed);
    StartUp(*desk);
    // The windows jumped to their places: the same screen, without the slides' pauses.
    EXPECT_EQ(console.display, played);
    EXPECT_LT(clock.sleptMs, playedMs - (26 + 20 + 13) * 11 + 11);
    if (queued.empty()) {
      EXPECT_TRUE(desk->keyboard.Queue().empty());
    } else {
      EXPECT_EQ(desk->keyboard.ReadKey(), queued);
    }
  }
}

TEST_F(StartUpTest, DamagedDirectoryShowsTheDiskErrorAndGoesOn) {
  WriteFile("PHONELIS", "3\r\n" + std::string(89, 'a') + "\r\n");
  StartUp(*desk);
  // The record that failed is counted, and stays blank.
  EXPECT_EQ(desk->table.count, 2);
  EXPECT_EQ(desk->table.Entry(1).Name(), std::string(21, 'a'));
  EXPECT_EQ(desk->table.Entry(2), DirectoryEntry{});
  // The notice was shown for its 3000 units on top of the title's slides.
  EXPECT_GE(clock.sleptMs, 3001 + (26 + 20 + 13) * 11);
}

// 2 GiB files of nothing but NUL bytes, as a sparse file or an old
// fixed-record file gone wrong gives them: the desk starts as with a small
// damaged file, reading only the start of each.
TEST_F(StartUpTest, HugeFilesAreReadOnlyAsFarAsTheyAreUsed) {
  constexpr off_t kHuge = off_t{2} << 30;
  for (const char* name : {"PHONELIS", "CONFDAT.DAT"}) {
    WriteFile(name, "");
    ASSERT_EQ(truncate((dir / name).c_str(), kHuge), 0);
  }
  desk->options.noModem = true;
  long growthKib = -1;
  // In a child: a start that reads the files whole would hold 4 GiB.
  EXPECT_EQ(RunInChild(
                [&] {
                  growthKib = peak_memory::GrowthKib([&] { StartUp(*desk); });
                  std::cout << "peak memory grew by " << growthKib << " KiB" << std::endl;
                  if (growthKib < 0) return true;  // no count to go by
                  return growthKib < 64 * 1024 && desk->table.count == 1 &&
                         desk->table.Entry(1).record == std::string(89, '\0') &&
                         desk->settings.comPort == DefaultSettings().comPort;
                },
                std::nullopt, std::chrono::seconds(60)),
            ChildOutcome::kTrue);
}

TEST_F(StartUpTest, ClockTickWritesTheTimeAndDuringACallTheElapsedTime) {
  SetUpScreen();
  clock.SetTime(9, 30, 5);
  desk->ClockTick();
  EXPECT_EQ(console.Text(25, 27, 25), " Current Time:  09:30:05 ");
  EXPECT_EQ(console.AttrAt(25, 27), 0x0E);
  EXPECT_EQ(console.AttrAt(25, 43), 0x0F);

  desk->call.callActive = true;
  desk->call.callStartTime = "09:29:00";
  desk->ClockTick();
  EXPECT_EQ(console.Text(25, 2, 25), " Elapsed Time:  00:01:05 ");
  EXPECT_EQ(console.Text(25, 55, 25), " F10-End Call & Write Log");
  EXPECT_EQ(console.AttrAt(25, 55), 0x0B);

  // A refresh, with a pop-up in front, repaints row 25 as the tick left it.
  const std::string row25 = console.Row(25);
  OpenPopup(*desk, 1, 8, 22, 1, 34, 7, 15);
  desk->wm.WRefresh();
  EXPECT_EQ(console.Row(25), row25);
  EXPECT_EQ(console.AttrAt(25, 55), 0x0B);

  // F10 ends the call: its texts leave row 25 at once, the frame shows again.
  console.PressExtended(scan::kF10);
  PollKey(*desk);
  EXPECT_EQ(console.Text(25, 2, 25), std::string(25, '\xCD'));
  EXPECT_EQ(console.Text(25, 55, 25), std::string(25, '\xCD'));
  EXPECT_EQ(console.Text(25, 27, 16), " Current Time:  ");
}

TEST_F(StartUpTest, ClockEventRunsOncePerSecondBetweenKeyReads) {
  SetUpScreen();
  desk->clockEnabled = true;
  clock.SetTime(10, 0, 0);
  desk->ReadKey();
  EXPECT_EQ(console.Text(25, 43, 8), "10:00:00");
  int shows = console.shows;
  desk->ReadKey();  // the same second: nothing
  EXPECT_EQ(console.shows, shows);
  clock.Advance(1000);
  desk->ReadKey();
  EXPECT_EQ(console.Text(25, 43, 8), "10:00:01");
  desk->clockEnabled = false;
  shows = console.shows;
  clock.Advance(1000);
  desk->ReadKey();
  EXPECT_EQ(console.shows, shows);
}

TEST_F(StartUpTest, AWaitingDeskSleepsUntilTheNextClockSecond) {
  SetUpScreen();
  console.recordWaits = true;
  for (int ms : {0, 250, 990}) {
    clock.SetTime(10, 0, 0);
    clock.Advance(ms);
    desk->ReadKey();
  }
  const std::vector<std::pair<int, int>> expected = {{1000, -1}, {750, -1}, {10, -1}};
  EXPECT_EQ(console.waits, expected);
  // A queued key is there at once.
  desk->keyboard.StuffKeys("k");
  EXPECT_EQ(desk->ReadKey(), "k");
  EXPECT_EQ(console.waits.size(), 3u);
}

TEST_F(StartUpTest, EndOfTheTerminalsInputLeavesThroughShutdown) {
  SetUpScreen();
  // A call being logged gets its elapsed time, as at every way out.
  WriteFile("DIALLOG.LOG", "");
  desk->call.callLog = std::fopen((dir / "DIALLOG.LOG").c_str(), "ab");
  desk->call.logLinePending = desk->call.callActive = true;
  desk->call.callStartTime = "11:59:00";
  console.inputEnded = true;
  console.patience = 10;
  RunDriver(*desk, Next::CommandLoop());
  EXPECT_EQ(ReadFile("DIALLOG.LOG"), "00:01:00\r\n");
  EXPECT_FALSE(desk->call.logLinePending);
}

TEST_F(StartUpTest, MonochromeTickSetsNoColours) {
  SetUpScreen();
  desk->options.monochrome = true;
  desk->ClockTick();
  EXPECT_EQ(console.AttrAt(25, 27), 0x07);
  EXPECT_EQ(console.AttrAt(25, 43), 0x07);
}

TEST_F(StartUpTest, CommandShellGivesTheTerminalAwayAndComesBack) {
  SetUpScreen();
  auto before = std::filesystem::current_path();
  EXPECT_TRUE(CommandShell(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(interpreter.shells, 1);
  ASSERT_EQ(console.banners.size(), 1u);
  EXPECT_EQ(console.banners[0], "            Type EXIT And Press Enter To Return To Ringdeck!");
  EXPECT_FALSE(console.suspended);
  EXPECT_EQ(std::filesystem::current_path(), before);
}

namespace {
TEST_F(StartUpTest, ANumberGivenToDialOpensTheDialerOnceForItsEntryOrItself) {
  AddEntry("Ann Smith", "555-1234", "");
  AddEntry("Doe John", "1 (555) 0101", "");
  SetUpScreen();
  desk->call.dialOnStart = "+1-555-0101";
  std::optional<Next> next = DialOnStart(*desk);
  ASSERT_TRUE(next && next->Is(Next::Kind::kReadyToDial));
  EXPECT_EQ(desk->table.current, 2);
  EXPECT_EQ(desk->call.dialMode, CallMode::kEntry);
  EXPECT_FALSE(DialOnStart(*desk));  // only once

  desk->call.dialOnStart = "555-0199,,22";
  next = DialOnStart(*desk);
  ASSERT_TRUE(next && next->Is(Next::Kind::kReadyToDial));
  EXPECT_EQ(desk->call.dialMode, CallMode::kManualWithPrefix);
  EXPECT_EQ(desk->call.manualNumber, "555-0199,,22");
}
}  // namespace
