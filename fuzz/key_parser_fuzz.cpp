// The terminal key parser fed any bytes at any times, in any charset, with
// any keys of a terminal's own description. Every key it gives is a
// character or an extended key with a scan code, it never waits longer
// than its Esc delay (or the second a late tail may take) to decide, and
// once that has passed nothing is left waiting.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codes/key_codes.h"
#include "fuzz_check.h"
#include "platform/linux/key_parser.h"

namespace {

void TakeKeys(KeyParser& parser) {
  while (parser.HasKey()) {
    const KeyCode key = parser.TakeKey();
    const bool character = key.size() == 1 && key[0] != '\0';
    const bool extended = key.size() == 2 && key[0] == '\0' && key[1] != '\0';
    FUZZ_CHECK(character || extended, "a key that is neither a character nor an extended key");
  }
}

}  // namespace

// The first bytes give the Esc delay, the charset of bytes 128-255 and a
// few keys of a terminal's own description; the rest are the bytes typed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int escDelay = in.ConsumeIntegralInRange(0, 1000);
  InputCharset charset;
  charset.utf8 = in.ConsumeBool();
  if (!charset.utf8) {
    for (std::uint8_t& code : charset.codes) code = in.ConsumeIntegral<std::uint8_t>();
  }
  std::vector<TerminalKey> terminalKeys(in.ConsumeIntegralInRange(0, 3));
  for (TerminalKey& key : terminalKeys) {
    key.sequence = "\x1b" + in.ConsumeRandomLengthString(6);
    if (in.ConsumeBool()) key.key = ExtendedKey(in.ConsumeIntegralInRange(1, 255));
  }
  KeyParser parser(escDelay, charset, terminalKeys);
  std::int64_t now = in.ConsumeIntegralInRange<std::int64_t>(0, 1LL << 40);
  while (in.remaining_bytes() > 0) {
    const auto op = in.ConsumeIntegral<std::uint8_t>();
    // Most bytes arrive together; some after a pause.
    if (op & 0x80) now += in.ConsumeIntegralInRange(0, 2 * escDelay + 10);
    if (op & 1) {
      parser.Tick(now);
    } else {
      parser.FeedByte(in.ConsumeIntegral<std::uint8_t>(), now);
    }
    // The Esc delay, or the second a late tail may take.
    const int wait = parser.MsUntilDecided(now);
    FUZZ_CHECK(wait >= 0 && wait <= std::max(escDelay, KeyParser::kLateTailMs),
               "a wait beyond the Esc delay and a late tail's second");
    if (op & 0x40) TakeKeys(parser);
  }
  parser.Tick(now + escDelay);
  parser.Tick(now + escDelay + KeyParser::kLateTailMs);
  FUZZ_CHECK(!parser.Pending(), "still waiting after the Esc delay and a late tail's second");
  TakeKeys(parser);
  return 0;
}
