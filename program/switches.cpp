/*
 * Reads the command line in two stages. ReadCommandLine first picks out whole arguments (a number
 * to dial, help, version, a folder) and joins the rest by blanks into the tail. ScanSwitches then
 * tries each position of the upper-cased tail, so switches need no blanks between them: /n/s sets
 * both. ReadCommandLine scans the tail only to let WantsUsage judge it and keeps no options, so
 * whoever needs them must call ScanSwitches on the tail.
 */
#include "program/switches.h"

#include <cctype>
#include <optional>
#include <string>
#include <system_error>

#include "codes/ascii_case.h"
const char* const kUsageLines[3] = {
    "Type RDK14 /C for color, RDK14 /M for monochrome, or RDK14 /N for no modem.",
    "Type RDK14 /S to disable snow on CGA's, RDK14 /Ix (x is an IRQ# to force.)",
    "Set modem speed with /300, /1200, /2400, /9600.  Default is /300 for 300BPS.",
};

const char* const kHelpLines[2] = {
    "Type RDK14 FOLDER to keep PHONELIS, CONFDAT.DAT and DIALLOG.LOG in FOLDER.",
    "Type RDK14 --version for the version; man rdk14 tells the rest.",
};

namespace {
// A tail of blanks alone becomes empty, so WantsUsage does not ask for the usage lines.
std::string PrepareTail(std::string_view tail) {
  std::size_t first = tail.find_first_not_of(' ');
  return AsciiUpper(first == std::string_view::npos ? std::string_view{} : tail.substr(first));
}

// The two characters after /I read as a decimal number; blanks are skipped
// and no digit at all gives 0.
std::int16_t ReadIrq(const std::string& t, std::size_t at) {
  int value = 0;
  for (std::size_t i = at; i < at + 2 && i < t.size(); ++i) {
    if (t[i] == ' ') continue;
    // A character that is neither blank nor digit ends the number: /I7/N gives 7.
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) break;
    value = value * 10 + (t[i] - '0');
  }
  // Two digits reach at most 99, so the narrowing loses nothing.
  return static_cast<std::int16_t>(value);
}

struct SpeedSwitch {
  const char* text;
  std::size_t length;  // characters that must match
  std::int32_t speed;
};
// "/300" matches on four characters, so /3000 counts as /300.
constexpr SpeedSwitch kSpeeds[] = {
    {"/300", 4, 300}, {"/1200", 5, 1200}, {"/2400", 5, 2400}, {"/9600", 5, 9600}};
}  // namespace

StartupOptions ScanSwitches(std::string_view tail, bool detectedMonochrome) {
  StartupOptions o;
  o.monochrome = detectedMonochrome;
  const std::string t = PrepareTail(tail);
  for (std::size_t i = 0; i < t.size(); ++i) {
    // At the last character this holds one character only, which matches no switch.
    std::string two = t.substr(i, 2);
    bool known = true;
    if (two == "/C") {
      // Later switches override earlier ones and the detected display: /M/C ends in colour.
      o.monochrome = false;
    } else if (two == "/M") {
      o.monochrome = true;
    } else if (two == "/N") {
      o.noModem = true;
    } else if (two == "/S") {
      o.snowCheck = true;
    } else if (two == "/I") {
      o.irq = ReadIrq(t, i + 2);
    } else {
      known = false;
    }
    if (known) o.switchGiven = true;
    // Speeds are tried apart from the two-character switches and set speedGiven, not switchGiven.
    // When several are given, the last one in the tail wins.
    for (const SpeedSwitch& s : kSpeeds) {
      if (t.compare(i, s.length, s.text) == 0) {
        o.modemSpeed = s.speed;
        o.speedGiven = true;
      }
    }
  }
  return o;
}

bool WantsUsage(std::string_view tail, const StartupOptions& options) {
  return !PrepareTail(tail).empty() && !options.switchGiven && !options.speedGiven;
}

namespace {
bool IsFolder(const std::string& arg) {
  std::error_code ec;
  // The error_code form makes a path that cannot be examined count as no folder instead of
  // throwing.
  return !arg.empty() && std::filesystem::is_directory(arg, ec);
}

// The number that args[i] gives to dial (--dial taking the next argument
// with it): a tel: URI as it is, or the number after --dial; "" for a
// --dial without one; nothing when args[i] is no such argument. A folder
// whose name begins with tel: stays a folder.
std::optional<std::string> DialArgument(const std::vector<std::string>& args, std::size_t& i) {
  const std::string& arg = args[i];
  // Advancing the caller's index here keeps the number from being read again as an argument of its
  // own.
  if (arg == "--dial") return i + 1 < args.size() ? args[++i] : std::string();
  // Seven is the length of "--dial=", so --dial=555 gives 555 and a bare --dial= gives an empty
  // string, which the caller reports as a mistake.
  if (arg.rfind("--dial=", 0) == 0) return arg.substr(7);
  if (AsciiLower(std::string_view(arg).substr(0, 4)) == "tel:" && !IsFolder(arg)) return arg;
  return std::nullopt;
}
}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // Needed because line.folder starts as ".", which cannot be told from a folder the user gave.
  bool folderGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (std::optional<std::string> number = DialArgument(args, i)) {
      if (number->empty() || !line.dial.empty()) {
        line.action = CommandLine::Action::kMistake;
        line.mistake = number->empty()
                           ? "--dial needs the number to dial"
                           : "one number at a time: \"" + line.dial + "\" and \"" + *number + "\"";
        return line;
      }
      line.dial = *number;
      continue;
    }
    // Returns at once, so arguments after --help are not checked, while a mistake before it is
    // reported first.
    if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    }
    if (!IsFolder(arg)) {
      line.tail += (line.tail.empty() ? "" : " ") + arg;
    } else if (folderGiven) {
      line.action = CommandLine::Action::kMistake;
      line.mistake = "one folder at a time: \"" + line.folder.string() + "\" and \"" + arg + "\"";
      return line;
    } else {
      line.folder = arg;
      folderGiven = true;
    }
  }
  // The display's answer does not matter here: WantsUsage looks only at the tail and the two given
  // flags. An empty tail passes, so running without arguments is no mistake.
  if (WantsUsage(line.tail, ScanSwitches(line.tail, false))) {
    line.action = CommandLine::Action::kMistake;
    line.mistake = "no switch or folder in \"" + line.tail + "\"";
  }
  return line;
}
