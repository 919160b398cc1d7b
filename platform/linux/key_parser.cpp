#include "platform/linux/key_parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "codes/cp437.h"
#include "codes/key_codes.h"
#include "codes/scan_codes.h"

namespace {

constexpr int kEsc = 27;
constexpr int kBel = 7;
// Longer than any key's sequence; the bytes of a longer one are not kept,
// only counted until its end, and it is no key.
constexpr std::size_t kKeptBytes = 32;
constexpr int kLongestEscDelayMs = 10000;
// The xterm modifier parameter: 1 none, 2 Shift, 3 Alt, 5 Ctrl, and sums.
constexpr int kNoModifier = 1, kShift = 2;

struct NumberScan {
  int number;
  int scan;
};
// ESC [ n ~ sequences: the number and its key (VT220, xterm, rxvt, the
// Linux console). 23 and up are F11, F12 and the Shift-F keys of rxvt and
// the Linux console: no key here.
constexpr NumberScan kTildeKeys[] = {
    {1, scan::kHome}, {2, scan::kIns},  {3, scan::kDel},  {4, scan::kEnd}, {5, scan::kPgUp},
    {6, scan::kPgDn}, {7, scan::kHome}, {8, scan::kEnd},  {11, scan::kF1}, {12, scan::kF2},
    {13, scan::kF3},  {14, scan::kF4},  {15, scan::kF5},  {17, scan::kF6}, {18, scan::kF7},
    {19, scan::kF8},  {20, scan::kF9},  {21, scan::kF10},
};

struct FinalScan {
  char final;
  int scan;
};
// The cursor keys: the final letter of ESC [ x and ESC O x.
constexpr FinalScan kCursorFinals[] = {
    {'A', scan::kUp},   {'B', scan::kDown}, {'C', scan::kRight},
    {'D', scan::kLeft}, {'H', scan::kHome}, {'F', scan::kEnd},
};
// F1-F4 as ESC O P .. ESC O S (and ESC [ P .. S with no parameters).
constexpr FinalScan kFunctionFinals[] = {
    {'P', scan::kF1}, {'Q', scan::kF2}, {'R', scan::kF3}, {'S', scan::kF4}};
// rxvt's Shift with an arrow, ESC [ a .. d: the arrow, as on the PC.
constexpr FinalScan kShiftArrowFinals[] = {
    {'a', scan::kUp}, {'b', scan::kDown}, {'c', scan::kRight}, {'d', scan::kLeft}};

struct FinalCharacter {
  char final;
  char character;
};
// The keypad in application mode, ESC O and a letter: the character printed
// on the key, as a PC keypad with Num Lock on types it (in numeric mode the
// terminal sends those characters itself).
constexpr FinalCharacter kKeypadFinals[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'k', '+'}, {'m', '-'},
    {'j', '*'}, {'o', '/'}, {'n', '.'}, {'l', ','}, {'X', '='}, {'M', key::kEnter},
};

template <typename Entry, std::size_t N>
const Entry* FindFinal(const Entry (&table)[N], char final) {
  for (const Entry& entry : table)
    if (entry.final == final) return &entry;
  return nullptr;
}

int TildeScan(int number) {
  for (const NumberScan& k : kTildeKeys)
    if (k.number == number) return k.scan;
  return 0;
}

bool IsFunctionKey(int scanCode) {
  return scanCode >= scan::kF1 && scanCode <= scan::kF10;
}

// The numbers of a parameter list such as "", "5" or "1;2" (an empty one
// counts as 1); nothing when it holds anything else, as the private
// reports (ESC [ ? ..., ESC [ < ...) do.
std::optional<std::vector<int>> Parameters(std::string_view text) {
  std::vector<int> numbers;
  if (text.empty()) return numbers;
  for (;;) {
    const std::size_t end = std::min(text.find(';'), text.size());
    int n = kNoModifier;
    if (end > 0) {
      auto [stop, ec] = std::from_chars(text.data(), text.data() + end, n);
      if (ec != std::errc() || stop != text.data() + end) return std::nullopt;
    }
    numbers.push_back(n);
    if (end == text.size()) return numbers;
    text.remove_prefix(end + 1);
  }
}

// The key with the modifier the terminal sent: Shift leaves a cursor or
// editing key as it is (the PC gives the same code); any other modifier,
// and any with a function key, gives a PC code the desk never tests.
KeyCode WithModifier(int scanCode, int modifier) {
  if (modifier == kNoModifier || (modifier == kShift && !IsFunctionKey(scanCode)))
    return ExtendedKey(scanCode);
  return {};
}

// The modifier of a letter-final sequence: none for no parameters, m for
// "1;m" (xterm) or a lone "m" (ESC O 2 P, older terminals); 0 otherwise.
int LetterModifier(const std::vector<int>& p) {
  if (p.empty()) return kNoModifier;
  if (p.size() == 1) return p[0];
  if (p.size() == 2 && p[0] == 1) return p[1];
  return 0;
}

KeyCode DecodeCsi(std::string_view params, char final) {
  const std::optional<std::vector<int>> p = Parameters(params);
  if (!p) return {};
  if (final == '~') {
    if (p->empty() || p->size() > 2) return {};
    const int scanCode = TildeScan((*p)[0]);
    if (scanCode == 0) return {};
    return WithModifier(scanCode, p->size() == 2 ? (*p)[1] : kNoModifier);
  }
  if (const FinalScan* k = FindFinal(kCursorFinals, final))
    return WithModifier(k->scan, LetterModifier(*p));
  // With parameters these are modified F keys, or a cursor position report
  // (ESC [ row ; column R).
  if (p->empty()) {
    if (const FinalScan* k = FindFinal(kFunctionFinals, final)) return ExtendedKey(k->scan);
    if (const FinalScan* k = FindFinal(kShiftArrowFinals, final)) return ExtendedKey(k->scan);
  }
  return {};
}

KeyCode DecodeSs3(std::string_view params, char final) {
  const std::optional<std::vector<int>> p = Parameters(params);
  if (!p) return {};
  const int modifier = LetterModifier(*p);
  if (const FinalScan* k = FindFinal(kCursorFinals, final)) return WithModifier(k->scan, modifier);
  if (const FinalScan* k = FindFinal(kFunctionFinals, final))
    return WithModifier(k->scan, modifier);
  if (const FinalCharacter* k = FindFinal(kKeypadFinals, final))
    return modifier == kNoModifier ? OrdinaryKey(k->character) : KeyCode{};
  return {};
}

// A finished ESC [ ... or ESC O ... sequence as a key; empty for the
// sequences that are not keys of the desk.
KeyCode Decode(std::string_view seq) {
  const char introducer = seq[1];
  const char final = seq.back();
  const std::string_view params = seq.substr(2, seq.size() - 3);
  if (introducer == 'O') return DecodeSs3(params, final);
  // The Linux console's F1-F5: ESC [ [ A ... ESC [ [ E.
  if (params == "[")
    return final >= 'A' && final <= 'E' ? ExtendedKey(scan::kF1 + (final - 'A')) : KeyCode{};
  return DecodeCsi(params, final);
}

bool IsFinalByte(int byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
// After an Esc these open a sequence: CSI, SS3, OSC and DCS.
bool IsIntroducer(int byte) {
  return byte == '[' || byte == 'O' || byte == ']' || byte == 'P';
}
// Those of the keys' sequences, CSI and SS3.
bool IsKeyIntroducer(int byte) {
  return byte == '[' || byte == 'O';
}
// The parameters a key's sequence carries between the introducer and the
// final byte: digits and semicolons (and the private marks < = > ?).
bool IsParameterByte(int byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
// An X10 mouse report: ESC [ M and three bytes from 32 on (button, column, row).
constexpr const char* kMouseReport = "\x1b[M";
constexpr int kMouseReportBytes = 3;
}  // namespace

KeyParser::KeyParser(int escDelayMs, InputCharset charset, std::vector<TerminalKey> terminalKeys)
    : escDelayMs_(escDelayMs), charset_(charset), terminalKeys_(std::move(terminalKeys)) {}

int KeyParser::EscDelayFromSetting(const char* value, bool remote) {
  const int byDefault = remote ? kRemoteEscDelayMs : kDefaultEscDelayMs;
  if (value == nullptr || *value == '\0') return byDefault;
  int ms = 0;
  const char* end = value + std::strlen(value);
  auto [stop, ec] = std::from_chars(value, end, ms);
  if (ec != std::errc() || stop != end || ms < 0 || ms > kLongestEscDelayMs) return byDefault;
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
  const std::int64_t decided =
      state_ != State::kNone ? lastEscapeByteMs_ + escDelayMs_ : lateUntilMs_;
  return decided > nowMs ? static_cast<int>(decided - nowMs) : 0;
}

void KeyParser::Tick(std::int64_t nowMs) {
  if (state_ != State::kNone && MsUntilDecided(nowMs) == 0)
    CutShort(lastEscapeByteMs_ + escDelayMs_);
  if (late_ != Late::kNone && nowMs >= lateUntilMs_) ReleaseLateTail();
}

void KeyParser::FeedByte(int byte, std::int64_t nowMs) {
  Tick(nowMs);
  nowMs_ = nowMs;
  if (state_ != State::kNone) {
    lastEscapeByteMs_ = nowMs;
    return FeedEscape(byte & 0xFF);
  }
  if (late_ != Late::kNone && FeedLate(byte & 0xFF)) return;
  FeedFresh(byte & 0xFF);
}

void KeyParser::ExpectLateTail(Late late, std::int64_t fromMs, std::string held) {
  late_ = late;
  lateHeld_ = std::move(held);
  lateUntilMs_ = fromMs + kLateTailMs;
}

bool KeyParser::FeedLate(int byte) {
  if (late_ == Late::kIntroducer) {
    // Anything else after the Esc was typed as it is.
    if (!IsKeyIntroducer(byte)) {
      late_ = Late::kNone;
      return false;
    }
    // Held, not swallowed yet: the Esc and an O typed a moment apart are both keys.
    late_ = Late::kControl;
    lateHeld_.assign(1, static_cast<char>(byte));
    return true;
  }
  if (IsParameterByte(byte)) {
    lateHeld_ += static_cast<char>(byte);
    return true;
  }
  if (IsFinalByte(byte)) {
    late_ = Late::kNone;
    lateHeld_.clear();
    return true;  // the tail is complete, and swallowed
  }
  // A control key or a character: what was held was typed, not a tail.
  ReleaseLateTail();
  return false;
}

void KeyParser::ReleaseLateTail() {
  late_ = Late::kNone;
  const std::string held = std::exchange(lateHeld_, {});
  for (char c : held) FeedPlain(static_cast<unsigned char>(c));
}

void KeyParser::FeedFresh(int byte) {
  if (utf8Needed_ > 0) return FeedUtf8(byte);
  if (byte == kEsc) return StartEscape();
  if (byte < 128) return FeedPlain(byte);
  if (charset_.utf8) return FeedUtf8(byte);
  PushCharacter(charset_.codes[byte - 128]);
}

void KeyParser::StartEscape() {
  state_ = State::kEsc;
  escape_.assign(1, static_cast<char>(kEsc));
  overlong_ = false;
  late_ = Late::kNone;
  lastEscapeByteMs_ = nowMs_;
}

void KeyParser::PushCharacter(std::uint8_t code) {
  // The PC glyphs of codes 1-31 and 127 would read as control keys.
  if (code >= ' ' && code != 127) Push(OrdinaryKey(code));
}

void KeyParser::PushCharacter(char32_t cp) {
  if (const std::uint8_t code = UnicodeToCp437(cp); code != 0 || !charset_.fallback)
    return PushCharacter(code);
  // A letter CP437 lacks types the letters it is written with; one nothing
  // fits types nothing.
  const std::string plain = charset_.fallback(cp);
  if (plain.find('?') != std::string::npos) return;
  for (char c : plain) PushCharacter(static_cast<std::uint8_t>(c));
}

void KeyParser::FeedPlain(int byte) {
  switch (byte) {
    case 0:
      return;  // Ctrl-@ has no PC character code of its own
    case 10:
    case 13:
      return Push(OrdinaryKey(key::kEnter));
    case 8:
    case 127:
      return Push(OrdinaryKey(key::kBackspace));
    default:
      return Push(OrdinaryKey(byte));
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
    }  // else this cannot start a character
    return;
  }
  if ((byte & 0xC0) != 0x80) {
    // A character cut short: drop it and take this byte afresh.
    utf8Needed_ = 0;
    return FeedFresh(byte);
  }
  utf8Code_ = (utf8Code_ << 6) | static_cast<char32_t>(byte & 0x3F);
  if (--utf8Needed_ > 0) return;
  const bool valid = utf8Code_ >= utf8Min_ && utf8Code_ <= 0x10FFFF &&
                     !(utf8Code_ >= 0xD800 && utf8Code_ <= 0xDFFF);
  if (valid) PushCharacter(utf8Code_);
}

void KeyParser::FeedEscape(int byte) {
  switch (state_) {
    case State::kEsc:
      return FeedEsc(byte);
    case State::kIntroducer:
      return FeedIntroducer(byte);
    case State::kControl:
      return FeedControl(byte);
    case State::kString:
    case State::kStringEsc:
      return FeedString(byte);
    case State::kMouse:
      return FeedMouse(byte);
    case State::kNone:
      return FeedFresh(byte);
  }
}

void KeyParser::FeedEsc(int byte) {
  if (byte == kEsc) {
    // Esc, then another key that starts with Esc (ESC ESC O B: Esc, then
    // Down): the first is a key of its own.
    Push(OrdinaryKey(key::kEsc));
    return StartEscape();
  }
  const std::string candidate = escape_ + static_cast<char>(byte);
  if (const TerminalKey* k = TerminalKeyOf(candidate); k && !StartsTerminalKey(candidate))
    return Finish(k->key);
  if (IsIntroducer(byte)) {
    escape_ = candidate;
    state_ = State::kIntroducer;
    return;
  }
  // Esc followed at once by a key that is no sequence: both are keys.
  state_ = State::kNone;
  escape_.clear();
  Push(OrdinaryKey(key::kEsc));
  FeedFresh(byte);
}

void KeyParser::FeedIntroducer(int byte) {
  const char introducer = escape_[1];
  if (introducer == '[' || introducer == 'O') {
    state_ = State::kControl;
    return FeedControl(byte);
  }
  // ESC ] and ESC P open a text that runs to its terminator; a control key
  // right after them was typed after Alt with ] or P.
  if (byte < ' ' && byte != kBel && byte != kEsc) {
    CutShort();
    return FeedFresh(byte);
  }
  state_ = State::kString;
  FeedString(byte);
}

void KeyParser::FeedControl(int byte) {
  // A control byte inside a sequence: what came so far was cut short.
  if (byte == kEsc) {
    CutShort();
    return StartEscape();
  }
  if (byte < ' ' || byte >= 0x7F) {
    CutShort();
    return FeedFresh(byte);
  }
  if (escape_.size() < kKeptBytes) {
    escape_ += static_cast<char>(byte);
  } else {
    overlong_ = true;
  }
  if (!overlong_) {
    if (const TerminalKey* k = TerminalKeyOf(escape_); k && !StartsTerminalKey(escape_))
      return Finish(k->key);
  }
  if (escape_ == "\x1b[[") return;  // the Linux console's F1-F5: a letter follows
  if (!IsFinalByte(byte)) return;   // parameter and intermediate bytes
  if (escape_ == kMouseReport) {
    // Left on by another program, the mouse reports clicks: its three bytes
    // would type " *%".
    state_ = State::kMouse;
    mouseBytesLeft_ = kMouseReportBytes;
    return;
  }
  Finish(overlong_ ? KeyCode{} : Decode(escape_));
}

void KeyParser::FeedMouse(int byte) {
  if (byte < ' ') {
    // No report carries a control byte: this one was typed.
    Finish({});
    return FeedFresh(byte);
  }
  if (--mouseBytesLeft_ == 0) Finish({});
}

void KeyParser::FeedString(int byte) {
  if (state_ == State::kStringEsc) {
    if (byte == '\\') return Finish({});  // the string terminator
    // Any other Esc ends the string and starts what follows.
    Finish({});
    StartEscape();
    return FeedEsc(byte);
  }
  if (byte == kBel) return Finish({});
  if (byte == kEsc) {
    state_ = State::kStringEsc;
    return;
  }
  // No reply carries a control key: one here was typed, and ends the text.
  if (byte < ' ') {
    Finish({});
    return FeedFresh(byte);
  }
}

void KeyParser::Finish(const KeyCode& key) {
  if (!key.empty()) Push(key);
  state_ = State::kNone;
  escape_.clear();
  overlong_ = false;
}

void KeyParser::CutShort(std::optional<std::int64_t> timedOutAtMs) {
  const State state = std::exchange(state_, State::kNone);
  const std::string escape = std::exchange(escape_, {});
  const bool overlong = std::exchange(overlong_, false);
  if (state == State::kEsc) {
    Push(OrdinaryKey(key::kEsc));
    // Perhaps a key whose bytes a network holds back.
    if (timedOutAtMs) ExpectLateTail(Late::kIntroducer, *timedOutAtMs);
    return;
  }
  if (state == State::kIntroducer || (state == State::kControl && escape.size() == 2)) {
    // Only the byte after the Esc came: Esc and that key typed together,
    // or a key's start whose end is late.
    Push(OrdinaryKey(key::kEsc));
    const auto introducer = static_cast<unsigned char>(escape[1]);
    if (timedOutAtMs && IsKeyIntroducer(introducer))
      return ExpectLateTail(Late::kControl, *timedOutAtMs, escape.substr(1));
    return FeedPlain(introducer);
  }
  if (state == State::kControl && !overlong) {
    // A terminal's key may end where no final byte says so (rxvt's Shift
    // keys, ESC [ 2 $); anything else cut short is swallowed, not typed,
    // and so is the rest of it if it comes late.
    if (const TerminalKey* k = TerminalKeyOf(escape)) {
      if (!k->key.empty()) Push(k->key);
      return;
    }
    if (timedOutAtMs) ExpectLateTail(Late::kControl, *timedOutAtMs);
  }
}

const TerminalKey* KeyParser::TerminalKeyOf(const std::string& sequence) const {
  for (const TerminalKey& k : terminalKeys_)
    if (k.sequence == sequence) return &k;
  return nullptr;
}

bool KeyParser::StartsTerminalKey(const std::string& sequence) const {
  for (const TerminalKey& k : terminalKeys_)
    if (k.sequence.size() > sequence.size() && k.sequence.starts_with(sequence)) return true;
  return false;
}
