#include "modem/modem_replies.h"

#include <algorithm>

#include "codes/ascii_case.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

std::optional<std::string> ModemLineReader::ReadLine(std::int64_t deadlineMs) {
  std::string line;
  for (;;) {
    if (TakeWaiting(line)) return line;
    if (stop_) return std::nullopt;
    const std::int64_t left = deadlineMs - clock_.MonotonicMs();
    if (left <= 0) return std::nullopt;
    clock_.SleepMs(static_cast<int>(std::min<std::int64_t>(left, kSliceMs)));
  }
}

bool ModemLineReader::TakeWaiting(std::string& line) {
  while (port_.SerialDataWaiting()) {
    const char byte = static_cast<char>(port_.SerialReadByte());
    if (byte == '\r' || byte == '\n') {
      if (partial_.empty()) continue;
      line = std::move(partial_);
      partial_.clear();
      return true;
    }
    if (partial_.size() < kMaxLine) partial_ += byte;
  }
  return false;
}

namespace {
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
}  // namespace

bool IsModemReply(std::string_view line) {
  const std::string reply = AsciiUpper(Trimmed(line));
  // ERROR (4) answers a command the modem lacks, as a GSM modem does the
  // speaker's; +CME ERROR is a GSM modem's own with its reason.
  return reply == "OK" || reply == "0" || reply == "4" || reply.compare(0, 2, "AT") == 0 ||
         reply.compare(0, 5, "ERROR") == 0 || reply.compare(0, 10, "+CME ERROR") == 0;
}

bool SetsQuietMode(std::string_view setupString) {
  bool quiet = false;
  for (std::size_t i = 0; i < setupString.size(); ++i) {
    if (AsciiUpper(setupString[i]) != 'Q') continue;
    if (i > 0 && std::string_view("&\\%").find(setupString[i - 1]) != std::string_view::npos)
      continue;
    // A later Q wins; a Q without a digit is Q0.
    quiet = i + 1 < setupString.size() && setupString[i + 1] == '1';
  }
  return quiet;
}
