// The modem's replies as any modem, line or cable may send them: any bytes,
// arriving at any pace, read line by line with any deadline. Every line
// the reader gives is the next line of what came (CR or LF ends one, blank
// ones skipped, a long one kept to its start), none is lost or made up,
// and telling a reply or quiet mode does not depend on the letters' case.

#include <fuzzer/FuzzedDataProvider.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "codes/ascii_case.h"
#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "modem/modem_replies.h"

namespace {

// A port whose bytes become readable at their time on the clock.
class PacedPort : public FakeSerialPort {
 public:
  explicit PacedPort(FakeClock& clock) : clock_(clock) {}
  void Arrive(std::int64_t atMs, char byte) { paced_.emplace_back(atMs, byte); }
  bool Empty() const { return paced_.empty(); }
  bool SerialDataWaiting() override {
    return !paced_.empty() && paced_.front().first <= clock_.MonotonicMs();
  }
  int SerialReadByte() override {
    const char byte = paced_.front().second;
    paced_.pop_front();
    return static_cast<unsigned char>(byte);
  }

 private:
  FakeClock& clock_;
  std::deque<std::pair<std::int64_t, char>> paced_;
};

// The lines in `bytes` that a terminator ends, as the reader promises them.
std::vector<std::string> EndedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (line.size() < ModemLineReader::kMaxLine) {
      line += c;
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  FakeClock clock;
  PacedPort port(clock);
  std::string sent;
  std::int64_t at = 0;
  while (in.remaining_bytes() > 1) {
    at += in.ConsumeIntegralInRange(0, 400);
    for (char c : in.ConsumeBytesAsString(in.ConsumeIntegralInRange(1, 40))) {
      port.Arrive(at, c);
      sent += c;
    }
  }
  const volatile std::sig_atomic_t stop = 0;
  ModemLineReader reader(port, clock, stop);
  std::vector<std::string> read;
  for (;;) {
    std::optional<std::string> line = reader.ReadLine(clock.MonotonicMs() + 250);
    if (line) {
      read.push_back(*line);
    } else if (port.Empty()) {
      break;
    }
  }
  FUZZ_CHECK(read == EndedLines(sent), "the lines read are not the lines that came");

  read.push_back(sent);
  for (const std::string& text : read) {
    FUZZ_CHECK(IsModemReply(AsciiLower(text)) == IsModemReply(AsciiUpper(text)),
               "a reply told by the letters' case");
    FUZZ_CHECK(SetsQuietMode(AsciiLower(text)) == SetsQuietMode(AsciiUpper(text)),
               "quiet mode told by the letters' case");
  }
  return 0;
}
