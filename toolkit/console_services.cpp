/*
 * Helpers that turn numbers into attributes and cells, and feed keys and pauses from the Console
 * and Clock passed in. Keyboard empties its own queue before asking the console, and both routes
 * end in the same Ins check, so a stuffed Ins flips the insert toggle just as a typed one does.
 * Both delays aim at n + 1 ms, but only one of them can be cut short.
 */
#include "toolkit/console_services.h"

#include <algorithm>
#include <array>

#include "codes/scan_codes.h"

namespace {

constexpr int kImageColumns = 80;

}  // namespace

DisplayInfo DetectDisplay(Console& console) {
  if (console.HasColours()) return {6, 0};  // a colour display, as a VGA
  return {1, 1};                            // a monochrome adapter
}

std::uint8_t ColourAttr(int foreground, int background) {
  // Foreground 30 on background 1 gives 128 for bit 4, 16 for the background and 14 for the low
  // bits: 158.
  const int blink = (foreground & 16) != 0 ? 128 : 0;
  return static_cast<std::uint8_t>(blink + 16 * (background & 15) + (foreground & 15));
}

void PutCells(std::vector<Cell>& image, int first, std::string_view text, int row, int column,
              std::uint8_t attr) {
  // A row or column below 1 can make this negative. Text too long for its row runs on into the
  // next one.
  const long start = first + static_cast<long>(row - 1) * kImageColumns + (column - 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long index = start + static_cast<long>(i);
    // A text that runs off the image loses the cells past its ends rather
    // than writing over memory the image does not own.
    if (index < 0 || index >= static_cast<long>(image.size())) continue;
    image[static_cast<std::size_t>(index)] = Cell{static_cast<std::uint8_t>(text[i]), attr};
  }
}

int CharCodeAt(std::string_view text, int n) {
  if (n < 1 || static_cast<std::size_t>(n) > text.size()) return -1;
  return static_cast<unsigned char>(text[static_cast<std::size_t>(n - 1)]);
}

KeyCode Keyboard::ReadKey(int waitMs, int alsoDescriptor) {
  KeyCode key;
  if (!queue_.empty()) {
    const auto [ch, scanCode] = queue_.front();
    queue_.pop_front();
    // Character 0 marks an extended key, so only then does the scan code decide which key it is.
    key = ch == 0 ? ExtendedKey(scanCode) : OrdinaryKey(ch);
  } else {
    if (waitMs > 0) console_.WaitForKey(waitMs, alsoDescriptor);
    key = console_.ReadKey();
  }
  if (ScanCodeOf(key) == scan::kIns) insert_ = !insert_;
  return key;
}

void Keyboard::StuffKeys(std::string_view text) {
  queue_.clear();
  for (std::size_t i = 0; i < text.size() && queue_.size() < kQueueSize; ++i) {
    const auto code = static_cast<std::uint8_t>(text[i]);
    if (code != 0) {
      queue_.emplace_back(code, static_cast<std::uint8_t>(UsScanCode(code)));
    } else if (i + 1 < text.size()) {
      // A lone 0 at the very end names no key and is dropped.
      queue_.emplace_back(0, static_cast<std::uint8_t>(text[++i]));
    }
  }
}

void Delay(Clock& clock, int n) {
  if (n >= 1) clock.SleepMs(n + 1);
}

bool DelayUnlessStopped(Clock& clock, int n, const volatile std::sig_atomic_t& stop,
                        const std::function<void()>& between) {
  // The end is fixed once, so time spent in `between` counts towards the pause instead of
  // lengthening it.
  const std::int64_t end = clock.MonotonicMs() + (n >= 1 ? n + 1 : 0);
  for (;;) {
    // Tested before the time left, so a stop set during the last slice still returns false.
    if (stop) return false;
    if (between) between();
    const std::int64_t left = end - clock.MonotonicMs();
    if (left <= 0) return true;
    clock.SleepMs(static_cast<int>(std::min<std::int64_t>(left, kDelaySliceMs)));
  }
}
