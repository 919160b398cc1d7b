// The terminal key parser fed any bytes and any ncurses key codes, at any
// times. Every key it gives is a character or an extended key with a scan
// code, it never waits longer than its Esc delay to decide, and once that
// delay has passed nothing is left waiting.

#include <fuzzer/FuzzedDataProvider.h>

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <cstddef>
#include <cstdint>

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int escDelay = in.ConsumeIntegralInRange(0, 1000);
  KeyParser parser(escDelay, in.ConsumeBool());
  std::int64_t now = in.ConsumeIntegralInRange<std::int64_t>(0, 1LL << 40);
  while (in.remaining_bytes() > 0) {
    const auto op = in.ConsumeIntegral<std::uint8_t>();
    // Most bytes arrive together; some after a pause.
    if (op & 0x80) now += in.ConsumeIntegralInRange(0, 2 * escDelay + 10);
    switch (op & 3) {
      case 0:
      case 1:
        parser.FeedByte(in.ConsumeIntegral<std::uint8_t>(), now);
        break;
      case 2:
        parser.FeedKeyCode(in.ConsumeIntegralInRange(KEY_MIN, KEY_MAX), now);
        break;
      case 3:
        parser.Tick(now);
        break;
    }
    const int wait = parser.MsUntilDecided(now);
    FUZZ_CHECK(wait >= 0 && wait <= escDelay, "a wait beyond the Esc delay");
    if (op & 0x40) TakeKeys(parser);
  }
  parser.Tick(now + escDelay);
  FUZZ_CHECK(!parser.Pending(), "still waiting after the Esc delay");
  TakeKeys(parser);
  return 0;
}
