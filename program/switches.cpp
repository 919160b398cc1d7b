#include "program/switches.h"

#include <cctype>
#include <string>

const char* const kUsageLines[3] = {
    "Type RDK14 /C for color, RDK14 /M for monochrome, or RDK14 /N for no modem.",
    "Type RDK14 /S to disable snow on CGA's, RDK14 /Ix (x is an IRQ# to force.)",
    "Set modem speed with /300, /1200, /2400, /9600.  Default is /300 for 300BPS.",
};

namespace {
std::string PrepareTail(std::string_view tail) {
  std::size_t first = tail.find_first_not_of(' ');
  std::string t(first == std::string_view::npos ? std::string_view{} : tail.substr(first));
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

// The two characters after /I read as a decimal number; blanks are skipped
// and no digit at all gives 0.
std::int16_t ReadIrq(const std::string& t, std::size_t at) {
  int value = 0;
  for (std::size_t i = at; i < at + 2 && i < t.size(); ++i) {
    if (t[i] == ' ') continue;
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) break;
    value = value * 10 + (t[i] - '0');
  }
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
    std::string two = t.substr(i, 2);
    bool known = true;
    if (two == "/C") {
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
