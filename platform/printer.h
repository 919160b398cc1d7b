// The printer: opened for one listing, written, closed. Every failure
// (not ready, no paper, a command that exits non-zero) answers false.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

class Printer {
 public:
  // Asked about every 50 ms while the printer keeps the program waiting (a
  // device or a command that takes no data, a command still finishing its
  // work): false ends the wait, and the write or the close then fails.
  using KeepWaiting = std::function<bool()>;

  virtual ~Printer() = default;
  virtual bool Open() = 0;
  virtual bool Write(std::string_view bytes) = 0;
  virtual bool Close() = 0;
  // Why the last Open, Write or Close failed, where that is known ("no
  // printer: set RINGDECK_PRINTER", "not found: lp"); else empty. Open
  // clears it.
  virtual std::string Failure() const { return {}; }

  // Empty: every wait runs to the printer's own time-out.
  void SetKeepWaiting(KeepWaiting keepWaiting) { keepWaiting_ = std::move(keepWaiting); }

 protected:
  bool KeepWaitingNow() const { return !keepWaiting_ || keepWaiting_(); }

 private:
  KeepWaiting keepWaiting_;
};
