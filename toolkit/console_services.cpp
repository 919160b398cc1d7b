#include "toolkit/console_services.h"

#include <algorithm>
#include <array>

#include "toolkit/scan_codes.h"

namespace {

constexpr int kImageColumns = 80;

// The scan code of the US keyboard key that types each code 0-127; control
// codes are Ctrl with a letter or symbol key. Codes 128-255 have none (0).
constexpr std::array<std::uint8_t, 256> MakeUsScanCodes() {
  std::array<std::uint8_t, 256> table{};
  constexpr std::array<std::uint8_t, 26> kLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                     36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                     31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    table[1 + i] = kLetters[i];  // Ctrl-A .. Ctrl-Z
    table['A' + i] = kLetters[i];
    table['a' + i] = kLetters[i];
  }
  // Ctrl with [ \ ] 6 and minus.
  table[27] = 26;
  table[28] = 43;
  table[29] = 27;
  table[30] = 7;
  table[31] = 12;
  table[' '] = 57;
  constexpr char kDigits[] = "1234567890";
  constexpr char kShiftedDigits[] = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    table[static_cast<unsigned char>(kDigits[i])] = static_cast<std::uint8_t>(2 + i);
    table[static_cast<unsigned char>(kShiftedDigits[i])] = static_cast<std::uint8_t>(2 + i);
  }
  struct Punctuation {
    char plain, shifted;
    std::uint8_t scan;
  };
  constexpr Punctuation kPunctuation[] = {{'-', '_', 12}, {'=', '+', 13},  {'[', '{', 26},
                                          {']', '}', 27}, {';', ':', 39},  {'\'', '"', 40},
                                          {'`', '~', 41}, {'\\', '|', 43}, {',', '<', 51},
                                          {'.', '>', 52}, {'/', '?', 53}};
  for (const Punctuation& p : kPunctuation) {
    table[static_cast<unsigned char>(p.plain)] = p.scan;
    table[static_cast<unsigned char>(p.shifted)] = p.scan;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kUsScanCodes = MakeUsScanCodes();

// With Alt the letter keys keep their scan codes; the digit row from 1 to
// the equals key (scan codes 2-13) moves to 120-131.
constexpr int kDigitRowFirst = 2, kDigitRowLast = 13, kAltDigitRowOffset = 118;

}  // namespace

DisplayInfo DetectDisplay(Console& console) {
  if (console.HasColours()) return {6, 0};  // a colour display, as a VGA
  return {1, 1};                            // a monochrome adapter
}

std::uint8_t ColourAttr(int foreground, int background) {
  const int blink = (foreground & 16) != 0 ? 128 : 0;
  return static_cast<std::uint8_t>(blink + 16 * (background & 15) + (foreground & 15));
}

void PutCells(std::vector<Cell>& image, int first, std::string_view text, int row, int column,
              std::uint8_t attr) {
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

KeyCode OrdinaryKey(int code) {
  return KeyCode(1, static_cast<char>(code));
}

KeyCode ExtendedKey(int scanCode) {
  return KeyCode{'\0', static_cast<char>(scanCode)};
}

int ScanCodeOf(const KeyCode& key) {
  if (key.size() != 2 || key[0] != '\0') return -1;
  return static_cast<unsigned char>(key[1]);
}

int UsScanCode(std::uint8_t code) {
  return kUsScanCodes[code];
}

int AltScanCode(std::uint8_t code) {
  if (code < ' ' || code > '~') return 0;
  const int scanCode = kUsScanCodes[code];
  const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
  if (letter) return scanCode;
  if (scanCode >= kDigitRowFirst && scanCode <= kDigitRowLast) return scanCode + kAltDigitRowOffset;
  return 0;
}

KeyCode Keyboard::ReadKey(int waitMs, int alsoDescriptor) {
  KeyCode key;
  if (!queue_.empty()) {
    const auto [ch, scanCode] = queue_.front();
    queue_.pop_front();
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

bool DelayUnlessStopped(Clock& clock, int n, const volatile std::sig_atomic_t& stop) {
  const std::int64_t end = clock.MonotonicMs() + (n >= 1 ? n + 1 : 0);
  for (;;) {
    if (stop) return false;
    const std::int64_t left = end - clock.MonotonicMs();
    if (left <= 0) return true;
    clock.SleepMs(static_cast<int>(std::min<std::int64_t>(left, kDelaySliceMs)));
  }
}
