#include "stored/settings.h"

#include <array>
#include <charconv>
#include <optional>

#include "codes/ascii_case.h"
#include "platform/files.h"

namespace {

constexpr const char* kSettingsFileName = "CONFDAT.DAT";
constexpr const char* kEmptyText = "none";
constexpr std::size_t kTextLimit = 30;
constexpr int kZoneWidth = 14;
constexpr std::array<std::int32_t, 4> kSpeeds = {300, 1200, 2400, 9600};
// A CONFDAT.DAT holds a few hundred bytes; a longer file is read no
// further than this, so that a huge one cannot slow or stop the start.
constexpr std::size_t kMostBytesRead = 64 * 1024;

// The range the setup screen keeps for a stored number; anything outside
// it takes the field's default rather than reaching the screens or the
// serial driver.
struct Range {
  int low;
  int high;
};
constexpr Range kForeground{0, 15};
constexpr Range kBackground{0, 7};
constexpr Range kComPort{1, 4};
constexpr Range kHangupWait{0, 60};
constexpr Range kCommandDelay{0, 99};
constexpr Range kSpeakerVolume{0, 3};

// On/off settings: 1 is on, any other value off.
constexpr std::int16_t kOn = 1;
constexpr std::int16_t kOff = 2;

// Reads the values of CONFDAT.DAT in order; any value that cannot be read
// makes the whole file unreadable.
class ValueReader {
 public:
  explicit ValueReader(const std::string& bytes) : bytes_(bytes) {}

  std::optional<long long> Number() {
    SkipSpaces();
    SkipCommaAfterBlanks();
    std::size_t start = pos_;
    while (pos_ < bytes_.size() && !EndsNumber(bytes_[pos_])) ++pos_;
    std::string_view token(bytes_.data() + start, pos_ - start);
    SkipTerminator();
    return ParseNumber(token);
  }

  // A text keeps every character after its leading blanks, a first comma
  // too: the program writes a text after a zone of blanks, so ",ATDT9,"
  // stays that. A comma right after a text's carriage return is its
  // separator, not the start of the next value.
  std::optional<std::string> Text() {
    SkipSpaces();
    if (pos_ >= bytes_.size()) return std::nullopt;
    std::size_t end = bytes_.find('\r', pos_);
    if (end == std::string::npos) end = bytes_.size();
    std::string text = bytes_.substr(pos_, end - pos_);
    pos_ = end;
    SkipTerminator();
    if (pos_ < bytes_.size() && bytes_[pos_] == ',') ++pos_;
    endedAtBlank_ = false;
    return text;
  }

 private:
  static bool EndsNumber(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }

  static std::optional<long long> ParseNumber(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return std::nullopt;
    long long value = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (end != token.data() + token.size()) return std::nullopt;
    // A number too long for any field is still a number, just out of range.
    if (error == std::errc::result_out_of_range) return token.front() == '-' ? -1 : 1LL << 40;
    if (error != std::errc()) return std::nullopt;
    return value;
  }

  void SkipSpaces() {
    while (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
  }

  // Blanks between a number and its comma ("7 ,1") belong to the
  // separator; no number starts with a comma, so one met after the blank
  // that ended the last number is that separator.
  void SkipCommaAfterBlanks() {
    if (!endedAtBlank_ || pos_ >= bytes_.size() || bytes_[pos_] != ',') return;
    ++pos_;
    SkipSpaces();
  }

  // The character that ended a value (a carriage return together with the
  // line feed after it). Only that one: after "0," a text that starts with
  // a comma keeps it.
  void SkipTerminator() {
    endedAtBlank_ = pos_ < bytes_.size() && bytes_[pos_] == ' ';
    if (pos_ >= bytes_.size()) return;
    char c = bytes_[pos_++];
    if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
  }

  const std::string& bytes_;
  std::size_t pos_ = 0;
  bool endedAtBlank_ = false;  // the last value was a number ended by a blank
};

bool ReadField(ValueReader& reader, std::int16_t& field, Range range) {
  std::optional<long long> value = reader.Number();
  if (!value) return false;
  if (*value >= range.low && *value <= range.high) field = static_cast<std::int16_t>(*value);
  return true;
}

bool ReadOnOff(ValueReader& reader, std::int16_t& field) {
  std::optional<long long> value = reader.Number();
  if (!value) return false;
  field = *value == kOn ? kOn : kOff;
  return true;
}

bool ReadText(ValueReader& reader, std::string& field) {
  std::optional<std::string> value = reader.Text();
  if (!value) return false;
  field = value->substr(0, kTextLimit);
  if (field == kEmptyText) field.clear();
  return true;
}

// Fields 1-16 and the stored speed, or nothing when the file cannot be read.
std::optional<Settings> ReadStored(const std::string& bytes) {
  Settings s = DefaultSettings();
  ColourScheme& c = s.colours;
  ValueReader r(bytes);
  bool ok = ReadField(r, c.linesFg, kForeground) && ReadField(r, c.screenBg, kBackground) &&
            ReadField(r, c.titleFg, kForeground) && ReadField(r, c.titleBg, kBackground) &&
            ReadField(r, c.normalFg, kForeground) && ReadField(r, c.normalBg, kBackground) &&
            ReadField(r, c.highlightFg, kForeground) && ReadField(r, c.highlightBg, kBackground) &&
            ReadField(r, s.comPort, kComPort) && ReadOnOff(r, s.logCalls) &&
            ReadOnOff(r, s.toneDial) && ReadField(r, s.hangupWait, kHangupWait) &&
            ReadText(r, s.dialPrefix) && ReadText(r, s.modemSetupString) &&
            ReadField(r, s.commandDelay, kCommandDelay) &&
            ReadField(r, s.speakerVolume, kSpeakerVolume);
  if (!ok) return std::nullopt;
  std::optional<long long> speed = r.Number();
  if (!speed) return std::nullopt;
  // Anything that is not a 32-bit value is no valid speed; the speed rule
  // turns it into 300.
  s.modemSpeed =
      (*speed >= INT32_MIN && *speed <= INT32_MAX) ? static_cast<std::int32_t>(*speed) : 0;
  return s;
}

std::int32_t UsableSpeed(std::int32_t speed) {
  for (std::int32_t known : kSpeeds) {
    if (speed == known) return speed;
  }
  return 300;
}

// Writes values the way the program always has: print zones of 14 columns,
// counted from the line start or from the last carriage return.
class ZoneWriter {
 public:
  void Number(long value) {
    Put(value < 0 ? "-" : " ");
    Put(std::to_string(value < 0 ? -value : value));
    Put(" ");
  }
  void Text(const std::string& text) {
    Put(text.empty() ? kEmptyText : text);
    bytes_ += '\r';
    column_ = 0;
  }
  void NextZone() { Put(std::string(kZoneWidth - column_ % kZoneWidth, ' ')); }
  void EndLine() { bytes_ += "\r\n"; }
  std::string Bytes() const { return bytes_; }

 private:
  void Put(const std::string& text) {
    bytes_ += text;
    column_ += static_cast<int>(text.size());
  }
  std::string bytes_;
  int column_ = 0;
};

// The normal text colour without its bright bit, as the bar's background
// (a background above 7 would blink).
int DarkNormalForeground(const ColourScheme& colours) {
  return colours.normalFg > 7 ? colours.normalFg - 8 : colours.normalFg;
}
}  // namespace

bool SwappedPairIsReadable(const ColourScheme& colours) {
  return DarkNormalForeground(colours) != colours.normalBg;
}

BarColours SelectionBar(const ColourScheme& colours) {
  if (SwappedPairIsReadable(colours)) {
    return {colours.normalBg, DarkNormalForeground(colours)};
  }
  // The swapped pair would hide the current entry: keep its text colour on
  // the opposite background (black for white, white for black), which is
  // never the rows' own.
  return {colours.normalBg, 7 - (colours.normalBg & 7)};
}

Settings DefaultSettings() {
  return Settings{};
}

std::string SettingText(std::string_view typed) {
  const std::size_t first = typed.find_first_not_of(' ');
  return AsciiUpper(first == std::string_view::npos ? std::string_view{} : typed.substr(first));
}

Settings ParseSettings(const std::string& bytes, bool readable, bool speedGiven,
                       std::int32_t commandLineSpeed) {
  std::optional<Settings> stored;
  if (readable) stored = ReadStored(bytes);
  Settings s = stored ? *stored : DefaultSettings();
  if (speedGiven) s.modemSpeed = commandLineSpeed;
  s.modemSpeed = UsableSpeed(s.modemSpeed);
  return s;
}

std::string FormatSettings(const Settings& settings) {
  const ColourScheme& c = settings.colours;
  ZoneWriter w;
  for (int value : {c.linesFg, c.screenBg, c.titleFg, c.titleBg, c.normalFg, c.normalBg,
                    c.highlightFg, c.highlightBg, settings.comPort, settings.logCalls,
                    settings.toneDial, settings.hangupWait}) {
    w.Number(value);
    w.NextZone();
  }
  w.Text(settings.dialPrefix);
  w.NextZone();
  w.Text(settings.modemSetupString);
  w.NextZone();
  w.Number(settings.commandDelay);
  w.NextZone();
  w.Number(settings.speakerVolume);
  w.NextZone();
  w.Number(settings.modemSpeed);
  w.EndLine();
  return w.Bytes();
}

Settings LoadSettingsFile(const std::filesystem::path& folder, bool speedGiven,
                          std::int32_t commandLineSpeed) {
  std::string bytes;
  bool readable = ReadFileStart(SettingsFilePath(folder), kMostBytesRead, bytes).ok;
  return ParseSettings(bytes, readable, speedGiven, commandLineSpeed);
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& folder) {
  return ResolveFileName(folder, kSettingsFileName);
}

FileResult SaveSettingsFile(const std::filesystem::path& folder, const Settings& settings) {
  return WriteFileAtomically(SettingsFilePath(folder), FormatSettings(settings));
}
