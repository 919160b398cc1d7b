/*
 * Opens, places, fills and closes the desk's pop-up windows, and reads keys for the screens so
 * that F10 and F1 are answered wherever a screen polls. OpenPopup and the print routines leave
 * WRefresh to their caller, so a window can be filled before it is shown. OpenPopup records the
 * corner in desk.popup.placement; MovePopup steps from there, within the movableBounds the screen
 * has set. The poll routines differ only in how they wait, and pass their key through
 * AnswerGlobalKeys.
 */
#include "desk/popups.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/call_log.h"
#include "desk/desk.h"
#include "desk/reason_lines.h"

// Handles are reused from screen to screen, so title, frame, shadow, size, colour and text are all
// set anew before the window is unhidden. The placement is recorded whichever handle is opened, so
// the latest call decides where MovePopup starts.
void OpenPopup(Desk& desk, WindowHandle handle, int row, int column, int rows, int columns,
               int frameColour, int textColour) {
  WindowManager& wm = desk.wm;
  wm.WTitle(handle, "", kBlack, kBlack);
  if (frameColour != kUnframed) {
    wm.WShadow(handle, kShadowCell, kShadowColour, kBlack);
    wm.WFrame(handle, kPopupFrame, frameColour, kBlack);
  } else {
    wm.WFrame(handle, kNoFrame, kBlack, kBlack);
    wm.WShadow(handle, "", kBlack, kBlack);
  }
  wm.WResize(handle, rows, columns);
  wm.WColor(handle, textColour, kBlack);
  wm.WClear(handle);
  wm.WLocate(handle, 1, 1);
  wm.WMove(handle, row, column);
  wm.WHide(handle, 0);
  desk.popup.placement = {row, column};
}

void ClosePopups(Desk& desk) {
  // Counts on the pop-up handles being consecutive, 1 to 3; the main window, 0, is left alone.
  for (WindowHandle h = kPopup; h <= kThirdPopup; ++h) desk.wm.WHide(h, 1);
  desk.wm.WRefresh();
}

void OpenRightHalfPopup(Desk& desk, int textColour) {
  OpenPopup(desk, kPopup, 2, 41, 23, 39, kUnframed, textColour);
  desk.wm.WRefresh();
  desk.wm.WFrame(kPopup, kPopupFrame, kYellow, kBlack);
  // The column may run from 2 to 41 while the row is pinned at 2, so Up and Down have no effect.
  desk.popup.movableBounds = {2, 41, 2, 2};
}

void PrintAt(Desk& desk, WindowHandle handle, int row, int column, int foreground, int background,
             std::string_view text) {
  desk.wm.WColor(handle, foreground, background);
  desk.wm.WLocate(handle, row, column);
  desk.wm.WPrint(handle, text);
}

void PrintStoredAt(Desk& desk, WindowHandle handle, int row, int column, int foreground,
                   int background, std::string_view text) {
  desk.wm.WColor(handle, foreground, background);
  desk.wm.WLocate(handle, row, column);
  desk.wm.WPrintLiteral(handle, text);
}

void PrintTexts(Desk& desk, WindowHandle handle, std::span<const ColouredText> texts) {
  for (const ColouredText& t : texts)
    PrintAt(desk, handle, t.row, t.column, t.foreground, kBlack, t.text);
}

void SlideIn(Desk& desk, WindowHandle window, int row, int column) {
  // For row 8 this makes 20 steps, 27 down to 8, about 200 ms in all. A row beyond 27 makes no
  // step and leaves the window unmoved.
  for (int r = 27; r >= row; --r) {
    desk.wm.WMove(window, r, column);
    desk.wm.WRefresh();
    desk.Pause(10);
  }
}

void PlaceWindow(Desk& desk, WindowHandle window, int textColour, int row, int column) {
  desk.wm.WColor(window, textColour, kBlack);
  desk.wm.WMove(window, row, column);
  desk.wm.WShadow(window, kShadowCell, kShadowColour, kBlack);
}

Next ReturnToMain(Desk& desk) {
  ClosePopups(desk);
  return Next::CommandLoop();
}

void ShowNoticeOnly(Desk& desk, std::string_view message, std::string_view detail) {
  constexpr int kWidth = 34;
  const NamedReason named = SplitReason(detail);
  // One column narrower than the window because the lines start at column 2: 33 characters end at
  // column 34. An empty detail gives no lines, and the window is one row high.
  const std::vector<std::string> lines = ReasonLines(named.name, named.reason, kWidth - 1, 2);
  OpenPopup(desk, kPopup, 8, 22, 1 + static_cast<int>(lines.size()), kWidth, kLightGrey, kWhite);
  desk.wm.WPrint(kPopup, message.substr(0, kWidth));
  // A file's name may hold any byte: each shows as its glyph.
  for (std::size_t i = 0; i < lines.size(); ++i)
    PrintStoredAt(desk, kPopup, 2 + static_cast<int>(i), 2, kLightGrey, kBlack, lines[i]);
  desk.wm.WRefresh();
  desk.Pause(3000);
  ClosePopups(desk);
}

Next ShowNotice(Desk& desk, std::string_view message, std::string_view detail) {
  ShowNoticeOnly(desk, message, detail);
  return Next::CommandLoop();
}

namespace {
// F10 ends the call being timed and F1 asks for help, on every screen.
KeyCode AnswerGlobalKeys(Desk& desk, KeyCode key) {
  // Cleared at each poll, so a screen must look at the flag before it polls again.
  desk.help.helpRequest = false;
  int scanCode = ScanCodeOf(key);
  if (scanCode == scan::kF10) {
    // Must be cleared before ClockTick, which writes the elapsed time while a call is active.
    desk.call.callActive = false;
    // Row 25 loses the elapsed time now, not at the next second.
    desk.ClockTick();
    desk.wm.WRefresh();
    // No notice can be shown over whatever screen is polling: the command
    // loop shows it next.
    if (FileResult finished = FinishCallLog(desk); !finished) {
      desk.files.pendingDiskError = finished.Reason();
    }
  } else if (scanCode == scan::kF1) {
    desk.help.helpRequest = true;
  }
  // F1 and F10 are still handed to the screen, like other keys.
  return key;
}
}  // namespace

KeyCode PollKey(Desk& desk) {
  return AnswerGlobalKeys(desk, desk.ReadKey());
}

KeyCode PollKeyNow(Desk& desk) {
  return AnswerGlobalKeys(desk, desk.ReadKeyNow());
}

KeyCode PollKeyOrModem(Desk& desk, int withinMs) {
  return AnswerGlobalKeys(desk, desk.ReadKeyOrModemByte(withinMs));
}

void MovePopup(Desk& desk, int scanCode) {
  PopupPlacement& p = desk.popup.placement;
  switch (scanCode) {
    case scan::kLeft:
      --p.column;
      break;
    case scan::kRight:
      ++p.column;
      break;
    case scan::kDown:
      ++p.row;
      break;
    case scan::kUp:
      --p.row;
      break;
    default:
      break;
  }
  // The step is taken first and then clamped: Left at column 2 with minColumn 2 gives 1, then 2
  // again.
  const MovableBounds& b = desk.popup.movableBounds;
  p.column = std::min(std::max(p.column, b.minColumn), b.maxColumn);
  p.row = std::min(std::max(p.row, b.minRow), b.maxRow);
  desk.wm.WMove(kPopup, p.row, p.column);
  desk.wm.WRefresh();
}
