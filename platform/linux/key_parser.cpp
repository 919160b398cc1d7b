#include "platform/linux/key_parser.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "codes/cp437.h"
#include "codes/key_codes.h"
#include "codes/scan_codes.h"

namespace {

constexpr char kEsc = 27;
// Longer than any key's sequence: what runs on past this is not a key.
constexpr std::size_t kLongestSequence = 16;
constexpr int kLongestEscDelayMs = 10000;

KeyCode Ordinary(int code) {
  return KeyCode(1, static_cast<char>(code));
}
KeyCode Extended(int scan) {
  return KeyCode{'\0', static_cast<char>(scan)};
}

struct KeyCodeScan {
  int code;
  int scan;
};
// The keys ncurses reports by its own codes. The keypad's corner keys and
// the Find/Select names of ESC [ 1 ~ and ESC [ 4 ~ stand for Home and End,
// as the PC keypad has them.
constexpr KeyCodeScan kCursesKeys[] = {
    {KEY_HOME, scan::kHome},  {KEY_A1, scan::kHome},     {KEY_FIND, scan::kHome},
    {KEY_UP, scan::kUp},      {KEY_PPAGE, scan::kPgUp},  {KEY_A3, scan::kPgUp},
    {KEY_LEFT, scan::kLeft},  {KEY_RIGHT, scan::kRight}, {KEY_END, scan::kEnd},
    {KEY_C1, scan::kEnd},     {KEY_SELECT, scan::kEnd},  {KEY_DOWN, scan::kDown},
    {KEY_NPAGE, scan::kPgDn}, {KEY_C3, scan::kPgDn},     {KEY_IC, scan::kIns},
    {KEY_DC, scan::kDel},
};

// ESC [ n ~ sequences: the number and its key (VT220, xterm, rxvt, the
// Linux console).
constexpr KeyCodeScan kTildeKeys[] = {
    {1, scan::kHome}, {2, scan::kIns},  {3, scan::kDel},  {4, scan::kEnd}, {5, scan::kPgUp},
    {6, scan::kPgDn}, {7, scan::kHome}, {8, scan::kEnd},  {11, scan::kF1}, {12, scan::kF2},
    {13, scan::kF3},  {14, scan::kF4},  {15, scan::kF5},  {17, scan::kF6}, {18, scan::kF7},
    {19, scan::kF8},  {20, scan::kF9},  {21, scan::kF10},
};

struct FinalScan {
  char final;
  int scan;
};
// The final letter of ESC [ x and ESC O x (with or without modifier numbers).
constexpr FinalScan kFinalKeys[] = {
    {'A', scan::kUp},   {'B', scan::kDown}, {'C', scan::kRight}, {'D', scan::kLeft},
    {'H', scan::kHome}, {'F', scan::kEnd},  {'P', scan::kF1},    {'Q', scan::kF2},
    {'R', scan::kF3},   {'S', scan::kF4},
};

int ScanOfFinal(char final) {
  for (const FinalScan& k : kFinalKeys)
    if (k.final == final) return k.scan;
  return 0;
}

// The first number of a parameter list such as "5" or "15;2"; 0 when none.
int FirstParameter(std::string_view params) {
  int n = 0;
  auto [end, ec] = std::from_chars(params.data(), params.data() + params.size(), n);
  (void)end;
  return ec == std::errc() ? n : 0;
}

// The scan code of a finished ESC [ params final sequence; 0 for sequences
// that are not keys (focus and mouse reports, modified keys we do not use).
int ScanOfCsi(std::string_view params, char final) {
  if (final == '~') {
    const int n = FirstParameter(params);
    for (const KeyCodeScan& k : kTildeKeys)
      if (k.code == n) return k.scan;
    return 0;
  }
  return ScanOfFinal(final);
}

bool IsFinalByte(int byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool IsParameterByte(int byte) {
  return byte >= 0x20 && byte <= 0x3F;
}
bool IsPrintable(int byte) {
  return byte >= ' ' && byte <= '~';
}
}  // namespace

KeyParser::KeyParser(int escDelayMs, bool utf8) : escDelayMs_(escDelayMs), utf8_(utf8) {}

int KeyParser::EscDelayFromSetting(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultEscDelayMs;
  int ms = 0;
  const char* end = value + std::strlen(value);
  auto [stop, ec] = std::from_chars(value, end, ms);
  if (ec != std::errc() || stop != end || ms < 0 || ms > kLongestEscDelayMs)
    return kDefaultEscDelayMs;
  return ms;
}

KeyCode KeyParser::TakeKey() {
  if (ready_.empty()) return {};
  KeyCode key = ready_.front();
  ready_.pop_front();
  return key;
}

int KeyParser::MsUntilDecided(std::int64_t nowMs) const {
  if (!Pending()) return 0;
  const std::int64_t left = lastEscapeByteMs_ + escDelayMs_ - nowMs;
  return left > 0 ? static_cast<int>(left) : 0;
}

void KeyParser::Tick(std::int64_t nowMs) {
  if (Pending() && MsUntilDecided(nowMs) == 0) FlushEscapeAsKeys();
}

void KeyParser::FeedKeyCode(int code, std::int64_t nowMs) {
  Tick(nowMs);
  // A key ncurses decoded ends whatever was being gathered before it.
  FlushEscapeAsKeys();
  utf8Needed_ = 0;
  altCharacter_ = false;
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    Push(Extended(scan::kF1 + (code - KEY_F(1))));
    return;
  }
  if (code == KEY_ENTER) return Push(Ordinary(key::kEnter));
  if (code == KEY_BACKSPACE) return Push(Ordinary(key::kBackspace));
  for (const KeyCodeScan& k : kCursesKeys)
    if (k.code == code) return Push(Extended(k.scan));
}

void KeyParser::FeedByte(int byte, std::int64_t nowMs) {
  Tick(nowMs);
  nowMs_ = nowMs;
  if (Pending()) {
    lastEscapeByteMs_ = nowMs;
    return FeedEscape(byte & 0xFF);
  }
  FeedFresh(byte & 0xFF);
}

void KeyParser::FeedFresh(int byte) {
  if (utf8Needed_ > 0) return FeedUtf8(byte);
  if (byte == kEsc) {
    escape_.assign(1, kEsc);
    lastEscapeByteMs_ = nowMs_;
    return;
  }
  if (byte < 128) return FeedPlain(byte);
  if (utf8_) return FeedUtf8(byte);
  PushCharacter(UnicodeToCp437(static_cast<char32_t>(byte)));
}

void KeyParser::PushCharacter(std::uint8_t code) {
  const bool withAlt = std::exchange(altCharacter_, false);
  // The PC glyphs of codes 1-31 and 127 would read as control keys, and Alt
  // has no PC key code for a character beyond the US keyboard's.
  if (code >= 128 && !withAlt) Push(Ordinary(code));
}

void KeyParser::PushAlt(int byte) {
  // A key the PC gives no Alt code is no key, like any unlisted extended key.
  if (const int scanCode = AltScanCode(static_cast<std::uint8_t>(byte)); scanCode != 0)
    Push(Extended(scanCode));
}

void KeyParser::FeedPlain(int byte) {
  switch (byte) {
    case 0:
      return;  // Ctrl-@ has no PC character code of its own
    case 10:
    case 13:
      return Push(Ordinary(key::kEnter));
    case 8:
    case 127:
      return Push(Ordinary(key::kBackspace));
    default:
      return Push(Ordinary(byte));
  }
}

void KeyParser::FeedUtf8(int byte) {
  if (utf8Needed_ == 0) {
    if (byte >= 0xC2 && byte <= 0xDF) {
      utf8Code_ = byte & 0x1F, utf8Needed_ = 1, utf8Min_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      utf8Code_ = byte & 0x0F, utf8Needed_ = 2, utf8Min_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      utf8Code_ = byte & 0x07, utf8Needed_ = 3, utf8Min_ = 0x10000;
    } else {
      altCharacter_ = false;  // this cannot start a character
    }
    return;
  }
  if ((byte & 0xC0) != 0x80) {
    // A character cut short: drop it and take this byte afresh.
    utf8Needed_ = 0;
    altCharacter_ = false;
    return FeedFresh(byte);
  }
  utf8Code_ = (utf8Code_ << 6) | static_cast<char32_t>(byte & 0x3F);
  if (--utf8Needed_ > 0) return;
  const bool valid = utf8Code_ >= utf8Min_ && utf8Code_ <= 0x10FFFF &&
                     !(utf8Code_ >= 0xD800 && utf8Code_ <= 0xDFFF);
  PushCharacter(valid ? UnicodeToCp437(utf8Code_) : 0);
}

void KeyParser::FeedEscape(int byte) {
  if (escape_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      escape_ += static_cast<char>(byte);
      return;
    }
    escape_.clear();
    // Esc followed at once by a character is how a terminal sends Alt (or
    // Meta) with that key.
    if (IsPrintable(byte)) return PushAlt(byte);
    if (byte >= 128) {
      altCharacter_ = true;
      return FeedFresh(byte);
    }
    // Esc followed at once by a control key or another Esc: both are keys.
    Push(Ordinary(kEsc));
    return FeedFresh(byte);
  }
  // The Linux console's F1-F5: ESC [ [ A ... ESC [ [ E.
  if (escape_ == "\x1b[" && byte == '[') {
    escape_ += '[';
    return;
  }
  if (escape_ == "\x1b[[") {
    escape_.clear();
    if (byte >= 'A' && byte <= 'E') Push(Extended(scan::kF1 + (byte - 'A')));
    return;
  }
  if (IsParameterByte(byte)) {
    escape_ += static_cast<char>(byte);
    if (escape_.size() > kLongestSequence) escape_.clear();
    return;
  }
  if (IsFinalByte(byte)) {
    escape_ += static_cast<char>(byte);
    return FinishEscape();
  }
  // A control byte inside a sequence: what came so far was typed, not sent.
  FlushEscapeAsKeys();
  FeedFresh(byte);
}

void KeyParser::FinishEscape() {
  const std::string_view seq = escape_;
  const char final = seq.back();
  const std::string_view params = seq.substr(2, seq.size() - 3);
  int scanCode = 0;
  if (seq[1] == '[') {
    scanCode = ScanOfCsi(params, final);
  } else if (final == 'M') {
    Push(Ordinary(key::kEnter));  // the keypad's Enter in application mode
  } else {
    scanCode = ScanOfFinal(final);
  }
  if (scanCode != 0) Push(Extended(scanCode));
  escape_.clear();
}

void KeyParser::FlushEscapeAsKeys() {
  if (escape_.empty()) return;
  const std::string typed = escape_.substr(1);
  escape_.clear();
  if (typed.empty()) return Push(Ordinary(kEsc));
  // A sequence cut short: its first byte came with the Esc, as Alt with
  // that key (Alt with [ or O starts like a sequence); the rest was typed.
  PushAlt(static_cast<unsigned char>(typed[0]));
  for (std::size_t i = 1; i < typed.size(); ++i) FeedPlain(static_cast<unsigned char>(typed[i]));
}
