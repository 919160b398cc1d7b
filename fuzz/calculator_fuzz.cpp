// The calculator engine under any key sequence. Whatever is pressed, the
// entry line and the tape fit the 26 columns of the display, and an entry
// never shows a sign before a lone or leading zero.

#include <cstddef>
#include <cstdint>
#include <string>

#include "accessories/calculator_engine.h"
#include "fuzz_check.h"
#include "platform/random.h"
#include "toolkit/console_services.h"

namespace {

// Random values from the input's own bytes, so that a run repeats.
class ScriptedRandom : public Random {
 public:
  void Seed(std::uint32_t s) override { state_ = s; }
  double NextUnit() override {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<double>((state_ >> 8) & 0xFFFFFF) / 16777216.0;
  }

 private:
  std::uint32_t state_ = 1;
};

bool SignBeforeZero(const std::string& entry) {
  return entry.size() >= 2 && entry[0] == '-' && entry[1] == '0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptedRandom random;
  CalculatorEngine engine(random);
  for (std::size_t i = 0; i < size; ++i) {
    // A zero byte starts an extended key: the next byte is its scan code.
    KeyCode key;
    if (data[i] != 0) {
      key = OrdinaryKey(data[i]);
    } else if (i + 1 < size) {
      key = ExtendedKey(data[++i]);
    } else {
      break;
    }
    if (engine.Press(key) == CalcAction::kLeave) break;
    const std::string& entry = engine.Entry();
    FUZZ_CHECK(entry.size() <= 26, "the entry line is wider than the display");
    FUZZ_CHECK(!SignBeforeZero(entry), "a sign before a lone or leading zero");
    for (const std::string& line : engine.Tape())
      FUZZ_CHECK(line.size() <= 26, "a tape line is wider than the display");
  }
  return 0;
}
