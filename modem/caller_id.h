// Who is calling: the lines a modem sends about an incoming call, read one
// at a time, and the caller's number looked up in the directory as a phone
// would look it up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct DirectoryTable;

// What one line from the modem says about an incoming call.
struct CallerIdReport {
  enum class Kind {
    kNone,       // nothing about a call (OK, an echo, noise)
    kRing,       // RING, or a GSM modem's +CRING
    kNumber,     // the caller's number, in `text`
    kPrivate,    // the caller withheld the number
    kOutOfArea,  // the network has no number to give
    kName,       // the network's name for the caller, in `text`
  };
  Kind kind = Kind::kNone;
  std::string text;
  bool operator==(const CallerIdReport&) const = default;
};

// One line as ModemLineReader gives it: a Hayes voice modem's RING, DATE =,
// TIME =, NMBR = (P private, O out of area), NAME =; a GSM modem's
// +CLIP: "number",type,... and +CRING: type. Letter case and the blanks
// around "=" do not matter. A line that carries a number ahead of a RING
// (a +CLIP) gives the number; its RING comes on a line of its own.
CallerIdReport ReadCallerIdLine(std::string_view line);

// The digits a number is compared by: those of the number proper, an X
// in front (dial without the prefix) and the separators skipped, up to an
// extension; a dial prefix ahead of a pause ("9,") is left out. A leading
// + or international access code (00, 011) and a national trunk 0 are
// dropped, so that the country code stays at the front of an
// international number.
std::string ComparableDigits(std::string_view number);

// Whether two numbers reach the same phone: the same digits, or the
// shorter (of seven digits or more) is the end of the longer one, the
// longer having a country or area code the other leaves out.
bool SamePhone(std::string_view a, std::string_view b);

// The directory entry whose number is `number`'s, by SamePhone; the first
// of them when several are.
std::optional<int> FindCaller(const DirectoryTable& table, std::string_view number);
