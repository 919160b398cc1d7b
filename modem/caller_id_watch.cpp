#include "modem/caller_id_watch.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "codes/ascii_case.h"
#include "codes/blanks.h"
#include "codes/pc_colours.h"
#include "desk/call_log.h"
#include "modem/modem_control.h"
#include "stored/directory.h"
#include "stored/elapsed_time.h"

namespace {
using Kind = CallerIdReport::Kind;

constexpr int kLogNumberWidth = 17;
constexpr const char* kShownHead = " Call: ";
constexpr const char* kPortGone = " Caller ID: No Modem";

// The setting's values that leave the watch off, and those that turn it
// on without a command of its own.
constexpr const char* kOffWords[] = {"", "0", "OFF", "NO"};
constexpr const char* kOnWords[] = {"1", "ON", "YES"};

bool OneOf(const std::string& word, const auto& words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

// The name column of a line: a name field and "   #", as the call log has.
std::string NameColumn(const std::string& name) {
  return PadCut(name, kNameWidth) + "   #";
}
}  // namespace

void InstallCallerIdWatch(Desk& desk) {
  if (desk.options.noModem) return;
  const std::string value = desk.services.interpreter.Setting(kCallerIdSetting).value_or("");
  const std::string word = AsciiUpper(value);
  if (OneOf(word, kOffWords)) return;
  desk.tickWork = std::make_unique<CallerIdWatch>(OneOf(word, kOnWords) ? std::string() : value);
}

CallerIdWatch::CallerIdWatch(std::string command) : command_(std::move(command)) {}

bool CallerIdWatch::Open(Desk& desk) {
  const Settings& s = desk.settings;
  SerialPort& port = desk.services.serial;
  if (!port.SerialOpen(s.comPort, desk.options.irq, 8, 0, s.modemSpeed, 0)) return false;
  port.SerialCarrierWatch(0);
  port.SerialFlushInput();
  if (!command_.empty() && !port.SerialSend(command_ + kLineEnd)) {
    port.SerialClose();
    return false;
  }
  reader_.emplace(port, desk.services.clock, Desk::quitRequested);
  return true;
}

void CallerIdWatch::Tick(Desk& desk) {
  SerialPort& port = desk.services.serial;
  // A call that rang while a modem operation had the port is over by time.
  if (call_.ringing && desk.services.clock.MonotonicMs() - call_.lastReportMs >= kRingGoneMs)
    EndCall(desk);
  // The port open for someone else: a modem operation has it.
  if (port.SerialIsOpen() && !holding_) {
    if (call_.ringing) Show(desk);
    return;
  }
  if (holding_ && port.SerialLost()) {
    port.SerialClose();
    holding_ = false;
    portFailed_ = true;
    const std::int64_t now = desk.services.clock.MonotonicMs();
    if (now - openedMs_ < kSteadyMs) {
      WaitBeforeRetry(now);
    } else {
      retryMs_ = 1000;
      nextTryMs_ = now;
    }
  }
  if (!holding_) Reopen(desk);
  // Only what has come in: the tick never waits for the modem.
  while (holding_) {
    std::optional<std::string> line = reader_->ReadLine(0);
    if (!line) break;
    Take(desk, ReadCallerIdLine(*line));
  }
  if (call_.ringing && desk.services.clock.MonotonicMs() - call_.lastReportMs >= kRingGoneMs)
    EndCall(desk);
  if (call_.ringing) {
    Show(desk);
  } else if (portFailed_) {
    desk.wm.WLayerPrint(25, kColumn, kPortGone,
                        desk.options.monochrome
                            ? std::nullopt
                            : std::optional<std::uint8_t>(ColourAttr(kLightRed, kBlack)));
  }
}

bool CallerIdWatch::Reopen(Desk& desk) {
  const std::int64_t now = desk.services.clock.MonotonicMs();
  if (now < nextTryMs_) return false;
  holding_ = Open(desk);
  portFailed_ = !holding_;
  if (holding_)
    openedMs_ = now;
  else
    WaitBeforeRetry(now);
  return holding_;
}

void CallerIdWatch::WaitBeforeRetry(std::int64_t nowMs) {
  nextTryMs_ = nowMs + retryMs_;
  retryMs_ = std::min(retryMs_ * 2, kLongestRetryMs);
}

void CallerIdWatch::Take(Desk& desk, const CallerIdReport& report) {
  if (report.kind == Kind::kNone) return;
  const std::string now = desk.services.clock.TimeText();
  if (!call_.ringing) {
    call_ = Call{};
    call_.ringing = true;
    call_.date = desk.services.clock.DateText();
    call_.startTime = now;
  }
  call_.lastReportMs = desk.services.clock.MonotonicMs();
  call_.lastRingTime = now;
  switch (report.kind) {
    case Kind::kNumber:
      call_.number = report.text;
      [[fallthrough]];
    case Kind::kPrivate:
    case Kind::kOutOfArea:
      call_.status = report.kind;
      break;
    case Kind::kName:
      call_.networkName = report.text;
      break;
    default:
      break;
  }
}

std::string CallerIdWatch::Caller(const Desk& desk) const {
  if (call_.status == Kind::kNumber) {
    if (std::optional<int> entry = FindCaller(desk.table, call_.number))
      return TrimRight(desk.table.Entry(*entry).Name());
    return call_.number;
  }
  return call_.status == Kind::kOutOfArea ? "Out of Area" : "Private";
}

void CallerIdWatch::Show(Desk& desk) const {
  const bool colour = !desk.options.monochrome;
  // A blank after it, as the clock has, and the frame's corner left free.
  const std::string who =
      Caller(desk).substr(0, 80 - kColumn - std::string(kShownHead).size() - 1) + " ";
  desk.wm.WLayerPrint(
      25, kColumn, kShownHead,
      colour ? std::optional<std::uint8_t>(ColourAttr(kYellow, kBlack)) : std::nullopt);
  desk.wm.WLayerPrint(
      25, kColumn + static_cast<int>(std::string(kShownHead).size()), who,
      colour ? std::optional<std::uint8_t>(ColourAttr(kWhite, kBlack)) : std::nullopt);
}

// Columns 1-25 the caller (the directory's name field, else the network's
// name, else the words row 25 showed), 26-42 the number, then the date and
// time of the first ring and the time it rang as the elapsed time.
std::string CallerIdWatch::LogLine(const Desk& desk) const {
  std::string name;
  if (call_.status == Kind::kNumber) {
    if (std::optional<int> entry = FindCaller(desk.table, call_.number))
      name = desk.table.Entry(*entry).Name();
    else
      name = call_.networkName.empty() ? "Incoming Call" : call_.networkName;
  } else {
    name = Caller(desk);
  }
  return NameColumn(name) + PadCut(call_.number, kLogNumberWidth) + "   " + call_.date + "    " +
         call_.startTime + "    " + ElapsedTime(call_.startTime, call_.lastRingTime);
}

void CallerIdWatch::EndCall(Desk& desk) {
  if (!call_.ringing) return;
  call_.ringing = false;
  if (desk.settings.logCalls != 1) return;
  if (FileResult written = AppendToLogFile(desk, kIncomingLogName, LogLine(desk)); !written)
    desk.files.pendingDiskError = written.Reason();
}

void CallerIdWatch::ReleasePort(Desk& desk) {
  if (!holding_) return;
  holding_ = false;
  desk.services.serial.SerialClose();
}

void CallerIdWatch::Finish(Desk& desk) {
  EndCall(desk);
  ReleasePort(desk);
}
