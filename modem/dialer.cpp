// The DIALER window (ready to dial, then the call), the dial command and
// the call's line in the call log.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "codes/blanks.h"
#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/call_log.h"
#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "modem/modem_control.h"
#include "modem/screens.h"
#include "stored/elapsed_time.h"

namespace {
constexpr int kLogNumberWidth = 17;
constexpr int kReplyWidth = 26;
constexpr const char* kHelpTopic = "\xB3Using the";
// Sent after the number of every dial: ";" makes a GSM modem's call a voice call.
constexpr const char* kDialSuffixSetting = "RINGDECK_DIAL_SUFFIX";
constexpr MovableBounds kDialerBounds{2, 40, 2, 8};
// What a number may send to the modem: digits, the tone keys, the country
// code's +, the pause, the dial modifiers (tone, pulse, wait for the dial
// tone) and the blanks and separators people write numbers with. Anything
// else (a CR, an ESC, a ";" that would start another command) stays in the
// entry but is not sent: the modem would take it as part of the command.
constexpr std::string_view kDialable = "0123456789*#+,WTPwtp ()-.";

constexpr ColouredText kInstructions[] = {
    {kLightCyan, 10, 4, "Pick up the telephone handset and"},
    {kLightCyan, 11, 4, "press the"},
    {kWhite, 11, 14, "Enter"},
    {kLightCyan, 11, 20, "key to dial."},
    {kLightCyan, 13, 5, "Press the"},
    {kWhite, 13, 15, "Escape"},
    {kLightCyan, 13, 22, "key to cancel."},
    {kLightRed, 15, 4, "(Remember to hang up the handset"},
    {kLightRed, 16, 5, "after you complete this call.)"},
};

// What the DIALER window keeps from the ready screen through the call.
struct DialerState {
  // The entry's number starts with X: it is dialled as it stands, without
  // the dial prefix.
  bool ignorePrefix = false;
  // When the dial command was sent (seconds since midnight): the hang-up
  // wait counts from it.
  double dialStart = 0;
  // The modem's reply as it comes in, shown after "Modem Says:".
  std::string responseLine;
};

bool IsManualDial(const Desk& desk) {
  return desk.call.dialMode != CallMode::kEntry;
}

std::string LeftTrim(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The bar, then colour 14 on 0; answers the column of the name line.
int DrawHeading(Desk& desk, int manualColumn) {
  WindowManager& wm = desk.wm;
  wm.WClear(kPopup);
  PrintAt(desk, kPopup, 2, 1, kWhite, kBlue,
          std::string(17, ' ') + "DIALER" + std::string(16, ' '));
  wm.WColor(kPopup, kYellow, kBlack);
  if (IsManualDial(desk)) return manualColumn;
  int length = static_cast<int>(TrimRight(desk.table.Current().Name()).size());
  return (27 - length) / 2;
}

void DrawWhom(Desk& desk, int row, int column, const char* words) {
  PrintAt(desk, kPopup, row, column, kYellow, kBlack, words);
  desk.wm.WColor(kPopup, kWhite, kBlack);
  if (IsManualDial(desk))
    desk.wm.WPrint(kPopup, "Manual Dial");
  else
    desk.wm.WPrintLiteral(kPopup, desk.table.Current().Name());
}

void DrawNumber(Desk& desk, bool ignorePrefix) {
  const Settings& s = desk.settings;
  const std::string field = desk.table.Current().Number();
  if (desk.call.dialMode == CallMode::kManual) {
    PrintStoredAt(desk, kPopup, 7, 7, kWhite, kBlack, desk.call.manualNumber);
  } else if (s.dialPrefix.empty() || (desk.call.dialMode == CallMode::kEntry && ignorePrefix)) {
    const std::string number = desk.call.dialMode == CallMode::kEntry
                                   ? (ignorePrefix ? field.substr(1) : field)
                                   : desk.call.manualNumber;
    PrintStoredAt(desk, kPopup, 7, 7, kWhite, kBlack, LeftTrim(number));
  } else {
    PrintStoredAt(desk, kPopup, 7, 7, kWhite, kBlack, s.dialPrefix);
    PrintStoredAt(
        desk, kPopup, 8, 7, kWhite, kBlack,
        desk.call.dialMode == CallMode::kEntry ? NumberUnderPrefix(field) : desk.call.manualNumber);
  }
}

void DrawReadyToDial(Desk& desk, const DialerState& dialer) {
  int column = DrawHeading(desk, 8);
  DrawWhom(desk, 4, column, "Ready to Dial: ");
  PrintAt(desk, kPopup, 7, 3, kYellow, kBlack, "At: ");
  desk.wm.WColor(kPopup, kWhite, kBlack);
  DrawNumber(desk, dialer.ignorePrefix);
  PrintTexts(desk, kPopup, kInstructions);
  desk.wm.WRefresh();
}

// Columns 1-71 of the call's line; the elapsed time follows at F10.
std::string LogLineStart(Desk& desk, const std::string& number) {
  std::string who = IsManualDial(desk) ? "Manual Dial" + std::string(13, ' ') + "#"
                                       : desk.table.Current().Name() + "   #";
  return who + PadCut(number, kLogNumberWidth) + "   " + desk.services.clock.DateText() + "    " +
         desk.services.clock.TimeText() + "    ";
}

void DrawCallScreen(Desk& desk) {
  int column = DrawHeading(desk, 9);
  DrawWhom(desk, 6, column, "Now Dialing: ");
  PrintAt(desk, kPopup, 8, 15, kLightCyan, kBlack, "At: ");
  PrintAt(desk, kPopup, 10, 10, kLightCyan, kBlack, "Elapsed:");
  PrintAt(desk, kPopup, 12, 7, kLightCyan, kBlack, "Press any key to exit dial.");
  PrintAt(desk, kPopup, 14, 2, kLightCyan, kBlack, "Modem Says:");
  desk.wm.WLocate(kPopup, 8, 19);
  desk.wm.WColor(kPopup, kWhite, kBlack);
}

// Dials; false when the port failed (it is closed then).
bool Dial(Desk& desk, const std::string& command) {
  const Settings& s = desk.settings;
  SerialPort& port = desk.services.serial;
  desk.LeavePortToModem();
  if (!port.SerialOpen(s.comPort, desk.options.irq, 8, 0, s.modemSpeed, 0)) return false;
  port.SerialCarrierWatch(0);
  port.SerialFlushInput();
  if (!port.SerialSend(command + kLineEnd)) {
    port.SerialClose();
    return false;
  }
  // Not cut short by a shutdown request (it lasts a second at most): a call
  // that was dialled gets its log line.
  Delay(desk.services.clock, std::max(0, 10 * s.commandDelay));
  return true;
}

void ShowTimes(Desk& desk) {
  const std::string now = desk.services.clock.TimeText();
  PrintAt(desk, kPopup, 8, 15, kLightCyan, kBlack, "At: ");
  desk.wm.WColor(kPopup, kWhite, kBlack);
  desk.wm.WPrint(kPopup, now);
  PrintAt(desk, kPopup, 10, 10, kLightCyan, kBlack, "Elapsed:");
  desk.wm.WColor(kPopup, kWhite, kBlack);
  desk.wm.WPrint(kPopup, " " + ElapsedTime(desk.call.callStartTime, now));
}

// One byte of the modem's reply per pass; CR and LF start a new reply.
void TakeReplyByte(Desk& desk, std::string& responseLine) {
  if (!desk.services.serial.SerialDataWaiting()) return;
  int byte = desk.services.serial.SerialReadByte();
  if (byte == '\r' || byte == '\n') {
    responseLine.clear();
    return;
  }
  if (static_cast<int>(responseLine.size()) < kReplyWidth) responseLine += static_cast<char>(byte);
  PrintAt(desk, kPopup, 14, 14, kWhite, kBlack, std::string(28, ' '));
  PrintStoredAt(desk, kPopup, 14, 14, kWhite, kBlack, responseLine);
}

double SecondsSinceDial(Desk& desk, const DialerState& dialer) {
  double seconds = desk.services.clock.SecondsSinceMidnight() - dialer.dialStart;
  return seconds < 0 ? seconds + 86400 : seconds;
}

int MsUntilHangUp(Desk& desk, const DialerState& dialer) {
  const double left = desk.settings.hangupWait - SecondsSinceDial(desk, dialer);
  return left > 0 ? static_cast<int>(std::ceil(left * 1000)) : 0;
}

Next HangUpAndLeave(Desk& desk) {
  if (!HangUpModem(desk)) return Next::ModemNotResponding();
  return ReturnToMain(desk);
}

Next CallScreen(Desk& desk, DialerState& dialer) {
  DrawCallScreen(desk);
  // The last call's line could not be finished: the disk is not taking the
  // log, so no new call is dialled to be logged there.
  if (FileResult finished = FinishCallLog(desk); !finished) {
    return Next::DiskError(finished.Reason());
  }
  desk.call.callStartTime = desk.services.clock.TimeText();
  desk.wm.WPrint(kPopup, desk.call.callStartTime);
  PrintAt(desk, kPopup, 10, 19, kWhite, kBlack, "00:00:00");
  desk.wm.WRefresh();

  const DialPlan plan = DialCommand(
      desk.settings, desk.call.dialMode, dialer.ignorePrefix, desk.table.Current().Number(),
      desk.call.manualNumber, desk.services.interpreter.Setting(kDialSuffixSetting).value_or(""));
  if (!Dial(desk, plan.command)) return Next::ModemNotResponding();
  dialer.dialStart = desk.services.clock.SecondsSinceMidnight();
  if (desk.settings.logCalls == 1) {
    if (FileResult begun = BeginCallLogLine(desk, LogLineStart(desk, plan.number)); !begun) {
      // The modem is dialling: it is hung up before the notice, not left off-hook.
      HangUpModem(desk);
      return Next::DiskError(begun.Reason());
    }
  }
  desk.call.callActive = true;

  desk.popup.movableBounds = kDialerBounds;
  for (;;) {
    ShowTimes(desk);
    TakeReplyByte(desk, dialer.responseLine);
    desk.wm.WRefresh();
    KeyCode key = PollKeyOrModem(desk, MsUntilHangUp(desk, dialer));
    if (SecondsSinceDial(desk, dialer) >= desk.settings.hangupWait) return HangUpAndLeave(desk);
    if (key.empty()) continue;
    if (int scanCode = ScanCodeOf(key); scanCode >= 0) {
      // The call must not be left off-hook behind a notice.
      if (HelpAnswer help = AnswerHelp(desk, kHelpTopic); help.next) {
        HangUpModem(desk);
        return *help.next;
      }
      MovePopup(desk, scanCode);
      continue;
    }
    return HangUpAndLeave(desk);
  }
}

// The dial command's head (ATDT or ATDP, or the prefix that carries it) as
// `command`, and the number.
// `text` without the characters a dial string may not hold.
std::string DialableOnly(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (kDialable.find(c) != std::string_view::npos) kept += c;
  return kept;
}

// The prefix carries the command's head (letters such as ATDT) and is the
// user's own setting; only control bytes would break the command line.
std::string WithoutControlBytes(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32 && c != 127) kept += c;
  return kept;
}

DialPlan DialLeadAndNumber(const Settings& settings, CallMode mode, bool ignorePrefix,
                           const std::string& numberField, const std::string& manualNumber) {
  const std::string head = settings.toneDial == 1 ? "ATDT" : "ATDP";
  const bool prefix = !settings.dialPrefix.empty();
  if (mode == CallMode::kEntry) {
    const std::string field = PadCut(numberField, kNumberWidth);
    if (ignorePrefix) return {head, field.substr(1)};
    if (!prefix) return {head, field};
    return {settings.dialPrefix, NumberUnderPrefix(field)};
  }
  if (mode == CallMode::kManualWithPrefix && prefix) return {settings.dialPrefix, manualNumber};
  return {head, manualNumber};
}
}  // namespace

std::string NumberUnderPrefix(const std::string& numberField) {
  const std::string field = PadCut(numberField, kNumberWidth);
  std::size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos || first >= 17) first = 17;
  return field.substr(first);
}

DialPlan DialCommand(const Settings& settings, CallMode mode, bool ignorePrefix,
                     const std::string& numberField, const std::string& manualNumber,
                     const std::string& suffix) {
  DialPlan plan = DialLeadAndNumber(settings, mode, ignorePrefix, numberField, manualNumber);
  plan.command = WithoutControlBytes(plan.command);
  plan.number = DialableOnly(plan.number);
  // Blanks before a suffix would stand between the number and it (a GSM
  // modem's ";" must end the number itself).
  plan.command += suffix.empty() ? plan.number : TrimRight(plan.number) + suffix;
  return plan;
}

Next ReadyToDial(Desk& desk) {
  DialerState dialer;
  OpenPopup(desk, kPopup, 2, 40, 16, 39, kYellow, kYellow);
  desk.wm.WRefresh();
  const std::string field = desk.table.Current().Number();
  dialer.ignorePrefix =
      desk.call.dialMode == CallMode::kEntry && (field[0] == 'X' || field[0] == 'x');
  DrawReadyToDial(desk, dialer);
  desk.popup.movableBounds = kDialerBounds;
  for (;;) {
    KeyCode key = PollKey(desk);
    if (key.empty()) continue;
    HelpAnswer help = AnswerHelp(desk, kHelpTopic);
    if (help.next) return *help.next;
    if (help.asked) continue;
    if (int scanCode = ScanCodeOf(key); scanCode >= 0) {
      MovePopup(desk, scanCode);
      continue;
    }
    if (key[0] == key::kEnter) return CallScreen(desk, dialer);
    if (key[0] == key::kEsc) return ReturnToMain(desk);
  }
}
