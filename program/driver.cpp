/*
 * Runs the desk from its first window to its last as a chain of Next values: a step returns the
 * value naming the step after it, and Dispatch turns that value into a call. StartUp must come
 * first, since it opens the shared windows and loads the settings and directory the later steps
 * work on. A kShutdown value, the quitRequested flag or a thrown ShutdownRequested ends the loop
 * in RunDriver, which then calls Shutdown.
 */
#include "program/driver.h"

#include <string>

#include "codes/pc_colours.h"
#include "desk/call_log.h"
#include "desk/desk.h"
#include "desk/desk_files.h"
#include "desk/popups.h"
#include "directory/main_list.h"
#include "directory/screens.h"
#include "modem/caller_id_watch.h"
#include "modem/modem_control.h"
#include "modem/screens.h"
#include "program/command_loop.h"
#include "program/title_screen.h"
#include "settings/screens.h"

namespace {
constexpr const char* kModemNotice = " Ringdeck Is Setting Up The Modem. ";

// Window 1 until the first set-up is done (AfterSetup::kFirstPass).
void ShowModemNotice(Desk& desk) {
  const std::string notice = kModemNotice;
  // The width is taken from the text, so a reworded notice still fills its one-row window exactly.
  OpenPopup(desk, kPopup, 8, 18, 1, static_cast<int>(notice.size()), kYellow, kWhite);
  desk.wm.WPrint(kPopup, notice);
  desk.wm.WRefresh();
}

void OpenSharedWindows(Desk& desk) {
  WindowManager& wm = desk.wm;
  wm.WInitReserved(50, 80);
  wm.WMonochrome(desk.options.monochrome ? 1 : 0);
  wm.WSnowCheck(desk.options.snowCheck ? 1 : 0);
  WindowHandle handle = 0;
  // The loop needs kPopup to kThirdPopup to be consecutive. The handle variable is not read
  // afterwards; drawing code names the windows by these constants.
  for (int h = kPopup; h <= kThirdPopup; ++h) wm.WOpenReserved(25, 80, 1, 1, 24, 79, handle);
}
}  // namespace

Next StartUp(Desk& desk, bool playTitle) {
  OpenSharedWindows(desk);
  try {
    if (playTitle) PlayTitleScreen(desk);
    desk.wm.WRefresh();
    desk.clockEnabled = true;
    // Hundredths of a second since midnight stay within 8,640,000, which fits 32 bits.
    desk.services.random.Seed(
        static_cast<std::uint32_t>(desk.services.clock.SecondsSinceMidnight() * 100));
    LoadSettings(desk);
    InstallCallerIdWatch(desk);
    // A directory that fails to load is reported, and start-up then goes on to draw the main
    // screen.
    if (FileResult loaded = LoadDirectory(desk); !loaded) {
      ShowNoticeOnly(desk, kDiskErrorNotice, loaded.Reason());
    }
    DrawMainFrame(desk);
    desk.table.current = 1;
    ShowModemNotice(desk);
    DrawListPage(desk);
    desk.wm.WRefresh();
  } catch (const ShutdownRequested&) {
    // A signal during the title or a notice: the desk ends without setting
    // up the modem.
    return Next::Shutdown();
  }
  return Next::ModemSetup(false, AfterSetup::kFirstPass);
}

Next Dispatch(Desk& desk, const Next& next) {
  switch (next.kind) {
    case Next::Kind::kCommandLoop:
      return CommandLoop(desk);
    case Next::Kind::kDrawList:
      return DrawList(desk);
    case Next::Kind::kDrawListAndEdit:
      DrawListRows(desk);
      return EditEntry(desk);
    case Next::Kind::kDrawListAndSave:
      DrawListPage(desk);
      return SaveDirectory(desk);
    case Next::Kind::kNotice:
      return ShowNotice(desk, next.text, next.detail);
    case Next::Kind::kScreen:
      return next.screen(desk);
    case Next::Kind::kReadyToDial:
      return ReadyToDial(desk);
    case Next::Kind::kModemSetup:
      return ModemSetup(desk, next.hangUpOnly, next.afterSetup);
    case Next::Kind::kSetupScreen:
      return SetupScreen(desk);
    case Next::Kind::kModemNotResponding:
      return ModemNotResponding(desk);
    case Next::Kind::kShutdown:
      // Shutdown has no step to run, so dispatching it answers shutdown again.
      break;
  }
  return Next::Shutdown();
}

void RunDriver(Desk& desk, Next next) {
  try {
    while (!next.Is(Next::Kind::kShutdown) && !Desk::quitRequested) next = Dispatch(desk, next);
  } catch (const ShutdownRequested&) {
    // A signal asked the program to end: leave through the same steps as Esc.
  }
  Shutdown(desk);
}

// Failures are collected in shutdownProblems instead of being shown, and the steps after them
// still run.
void Shutdown(Desk& desk) {
  desk.clockEnabled = false;
  if (FileResult finished = FinishCallLog(desk); !finished) {
    desk.shutdownProblems.push_back("the last call's elapsed time is not in the call log: " +
                                    finished.file.string() + ": " + finished.error);
  }
  // A way out that could not ask (a signal, the terminal gone) still saves
  // what the last save could not.
  if (desk.files.directoryUnsaved) {
    // LeaveDesk clears directoryUnsaved when the user quits anyway, so changes given up there are
    // not stored here.
    if (FileResult saved = StoreDirectory(desk); !saved) {
      desk.shutdownProblems.push_back(
          "the changes to the directory are lost: " + saved.file.string() + ": " + saved.error);
    }
  }
  if (desk.tickWork) desk.tickWork->Finish(desk);
  if (desk.services.serial.SerialIsOpen()) HangUpBeforeExit(desk);
  desk.wm.WHide(kPopup, 1);
  desk.wm.WColor(kMainWindow, kWhite, kBlack);
  desk.wm.WClear(kMainWindow);
  desk.wm.WShutdown();
}
