// What the modem says, read line by line from the open port with a
// deadline; and what in it shows that a modem is there at all.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Clock;
class SerialPort;

// Lines from the open port: CR or LF ends one, blank lines are skipped, and
// a line longer than kMaxLine keeps its start. The wait sleeps in short
// slices of the clock, so that a raised `stop` ends it within one.
class ModemLineReader {
 public:
  static constexpr std::size_t kMaxLine = 256;
  static constexpr int kSliceMs = 10;

  ModemLineReader(SerialPort& port, Clock& clock, const volatile std::sig_atomic_t& stop)
      : port_(port), clock_(clock), stop_(stop) {}

  // The next whole line, waited for until `deadlineMs` on the clock's
  // monotonic time; nothing when none came by then or `stop` was raised.
  // What came of a line that is not whole yet is kept for the next call.
  std::optional<std::string> ReadLine(std::int64_t deadlineMs);

 private:
  // Takes the bytes waiting; true once they complete a line.
  bool TakeWaiting(std::string& line);

  SerialPort& port_;
  Clock& clock_;
  const volatile std::sig_atomic_t& stop_;
  std::string partial_;
};

// A reply that shows a modem listening: OK (0 with numeric result codes),
// ERROR (4), with or without a reason after it, a GSM modem's +CME ERROR,
// or the echo of a command, which begins with AT; in either case.
bool IsModemReply(std::string_view line);

// True when `setupString` leaves the modem in quiet mode (Q1), so that it
// answers no command. A Q after &, \ or % is another command of its own.
bool SetsQuietMode(std::string_view setupString);
