// Modem set-up, the hang-up of a call and the not-responding path. The
// commands are paced by commandDelay alone; the set-up then reads what the
// modem said, only to tell whether there is a modem at all.
#include "modem/modem_control.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codes/pc_colours.h"
#include "desk/desk.h"
#include "desk/desk_files.h"
#include "desk/popups.h"
#include "desk/reason_lines.h"
#include "modem/modem_replies.h"
#include "modem/screens.h"
#include "stored/settings.h"

namespace {
constexpr const char* kNotRespondingNotice =
    "  The Modem Is Not Responding.  Use Configure To Set Another COM Port.";
// The longest a shutdown holds DTR down: it is honoured within about a second.
constexpr int kExitHangUpMaxMs = 1000;
// How long after the set-up's AT its reply may take when the pause after it
// is shorter: the echo and OK take a third of a second at 300 bits per second.
constexpr int kReplyWaitMs = 1000;

// A delay read from an edited CONFDAT.DAT may be negative: no pause then.
void PauseTimes(Desk& desk, int factor) {
  desk.Pause(std::max(0, factor * desk.settings.commandDelay));
}

bool OpenModemPort(Desk& desk) {
  const Settings& s = desk.settings;
  desk.LeavePortToModem();
  if (!desk.services.serial.SerialOpen(s.comPort, desk.options.irq, 8, 0, s.modemSpeed, 0))
    return false;
  desk.services.serial.SerialCarrierWatch(0);
  desk.services.serial.SerialFlushInput();
  return true;
}

bool SendLine(Desk& desk, const std::string& line) {
  return desk.services.serial.SerialSend(line + kLineEnd);
}

// Whether a modem answered the set-up: a reply to any of its commands (what
// came in since the open; the pauses gave it time), else silence is absence.
// A modem in quiet mode answers nothing: then its status lines decide where
// the port has them, and where it has none it is taken as there.
bool ModemIsThere(Desk& desk, std::int64_t atSentMs) {
  ModemLineReader reader(desk.services.serial, desk.services.clock, Desk::quitRequested);
  const bool quiet = SetsQuietMode(desk.settings.modemSetupString);
  const std::int64_t deadline =
      quiet ? 0 : std::max(desk.services.clock.MonotonicMs(), atSentMs + kReplyWaitMs);
  while (std::optional<std::string> line = reader.ReadLine(deadline))
    if (IsModemReply(*line)) return true;
  if (Desk::quitRequested) throw ShutdownRequested{};
  return quiet && desk.services.serial.SerialModemLines() != SerialPort::ModemLines::kDown;
}

// DTR down, which hangs the modem up; where the port cannot drop it, the
// modem is told so in words as well.
bool DropDtr(Desk& desk) {
  bool ok = desk.services.serial.SerialSetDtr(0);
  if (!desk.services.serial.SerialDropsDtr()) ok = SendLine(desk, "ATH") && ok;
  return ok;
}

// Steps 3-8 of the set-up; false at the first failure of the port.
bool RunSetup(Desk& desk, bool hangUpOnly) {
  if (!OpenModemPort(desk)) return false;
  PauseTimes(desk, 30);
  if (!hangUpOnly) {
    if (!SendLine(desk, SpeakerCommand(desk.settings.speakerVolume))) return false;
    PauseTimes(desk, 45);
    if (!SendLine(desk, desk.settings.modemSetupString)) return false;
    PauseTimes(desk, 45);
  }
  if (!SendLine(desk, "AT")) return false;
  const std::int64_t atSent = desk.services.clock.MonotonicMs();
  PauseTimes(desk, 30);
  if (!ModemIsThere(desk, atSent)) return false;
  if (!DropDtr(desk)) return false;
  desk.services.serial.SerialClose();
  return true;
}

Next AfterSetupDone(Desk& desk, AfterSetup after) {
  if (after == AfterSetup::kSave) return SaveSettings(desk);
  if (after == AfterSetup::kFirstPass) {
    // The start-up's notice, in window 1, goes once the modem is set up.
    desk.wm.WHide(kPopup, 1);
    desk.wm.WRefresh();
  }
  return Next::CommandLoop();
}
}  // namespace

std::string SpeakerCommand(int speakerVolume) {
  if (speakerVolume == 0) return "ATM0";
  return "ATM1L" + std::to_string(speakerVolume);
}

Next ModemSetup(Desk& desk, bool hangUpOnly, AfterSetup after) {
  if (desk.options.noModem) {
    ClosePopups(desk);
    return AfterSetupDone(desk, after);
  }
  bool done = false;
  try {
    done = RunSetup(desk, hangUpOnly);
  } catch (const ShutdownRequested&) {
    // A Save the user asked for is still made when a shutdown cuts the
    // set-up short; the shutdown then hangs the modem up.
    if (after == AfterSetup::kSave) {
      if (FileResult saved = SaveSettingsFile(desk.files.folder, desk.settings); !saved) {
        desk.shutdownProblems.push_back("the settings were not saved: " + saved.file.string() +
                                        ": " + saved.error);
      }
    }
    throw;
  }
  if (!done) {
    desk.services.serial.SerialClose();
    return Next::ModemNotResponding();
  }
  return AfterSetupDone(desk, after);
}

bool HangUpModem(Desk& desk) {
  WindowManager& wm = desk.wm;
  wm.WClear(kPopup);
  wm.WColor(kPopup, kBlinkingWhite, kBlack);
  wm.WLocate(kPopup, 8, 12);
  wm.WPrint(kPopup, "Hanging Up Modem!");
  wm.WRefresh();
  // Every step is tried even after a failure, so that the modem gets every
  // chance to go on-hook.
  bool ok = SendLine(desk, "AT");
  PauseTimes(desk, 30);
  ok = DropDtr(desk) && ok;
  PauseTimes(desk, 45);
  ok = desk.services.serial.SerialSetDtr(0) && ok;
  desk.services.serial.SerialClose();
  return ok;
}

void HangUpBeforeExit(Desk& desk) {
  // DTR down for the hang-up's time, timed with Delay: Pause would give
  // way at once to the shutdown request that brought us here.
  DropDtr(desk);
  Delay(desk.services.clock,
        std::min(kExitHangUpMaxMs, std::max(0, 45 * desk.settings.commandDelay)));
  desk.services.serial.SerialClose();
}

Next ModemNotResponding(Desk& desk) {
  if (desk.services.serial.SerialIsOpen()) desk.services.serial.SerialClose();
  const std::string notice = kNotRespondingNotice;
  // Why, where the system said so, on a line of its own below.
  const std::vector<std::string> reason = PortFailureLines(desk, desk.settings.comPort, 70, 1);
  OpenPopup(desk, kPopup, 8, 4, 1 + static_cast<int>(reason.size()), 72, kLightRed, kWhite);
  desk.wm.WPrint(kPopup, notice);
  for (const std::string& line : reason)
    PrintStoredAt(desk, kPopup, 2, 3, kLightGrey, kBlack, line);
  desk.wm.WRefresh();
  desk.Pause(3000);
  ClosePopups(desk);
  return Next::SetupScreen();
}
