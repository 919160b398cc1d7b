// The caller-ID watch: with RINGDECK_CALLER_ID set, the desk keeps the
// modem's port open while no modem operation needs it and reads, at each
// clock tick, what the modem says about an incoming call. While it rings
// the caller is shown on row 25 beside the clock; when it has stopped,
// the call gets its line in INCOMING.LOG, in the call log's layout.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "desk/desk.h"
#include "modem/caller_id.h"
#include "modem/modem_replies.h"

inline constexpr const char* kCallerIdSetting = "RINGDECK_CALLER_ID";
inline constexpr const char* kIncomingLogName = "INCOMING.LOG";

// Turns the watch on when the setting asks for it and the desk has a
// modem: "1" (or on, yes) to listen, or the modem's command that turns its
// caller ID on (AT+CLIP=1, AT+VCID=1, AT#CID=1), sent each time the port
// is opened for the watch. Empty, 0, off or no leave it off.
void InstallCallerIdWatch(Desk& desk);

class CallerIdWatch : public TickWork {
 public:
  // A ring is expected again within this time; after it the call is over.
  static constexpr std::int64_t kRingGoneMs = 8000;
  // Where the caller is shown on row 25, after the clock.
  static constexpr int kColumn = 52;
  // A port that cannot be opened, or goes at once again (a modem command
  // that ends), is tried after a second, then after twice as long each
  // time up to the longest wait; one that stayed open this long is tried
  // again at once.
  static constexpr std::int64_t kLongestRetryMs = 32000;
  static constexpr std::int64_t kSteadyMs = 60000;

  explicit CallerIdWatch(std::string command);
  void Tick(Desk& desk) override;
  void ReleasePort(Desk& desk) override;
  void Finish(Desk& desk) override;

 private:
  struct Call {
    bool ringing = false;
    std::int64_t lastReportMs = 0;
    std::string date, startTime, lastRingTime;
    CallerIdReport::Kind status = CallerIdReport::Kind::kNone;
    std::string number, networkName;
  };

  bool Open(Desk& desk);
  // Opens the port when its time has come; false while it is not open.
  bool Reopen(Desk& desk);
  void WaitBeforeRetry(std::int64_t nowMs);
  void Take(Desk& desk, const CallerIdReport& report);
  // Who calls, as row 25 shows it: the directory's name, else the number,
  // else "Private" (or "Out of Area").
  std::string Caller(const Desk& desk) const;
  void Show(Desk& desk) const;
  void EndCall(Desk& desk);
  std::string LogLine(const Desk& desk) const;

  std::string command_;
  std::optional<ModemLineReader> reader_;  // afresh at each open
  bool holding_ = false;                   // the port is open for the watch
  bool portFailed_ = false;
  std::int64_t openedMs_ = 0;
  std::int64_t nextTryMs_ = 0;
  std::int64_t retryMs_ = 1000;
  Call call_;
};
