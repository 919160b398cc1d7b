// A failure's reason set in the few columns a notice or a row has: what
// failed (a file, a device), a colon, then the system's words, broken at
// blanks rather than in the middle of a word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// At most `maxLines` lines of at most `width` characters. A name too long
// for its line keeps its end behind "...", where names differ; words that
// do not fit on the last line are left out, and so is a remark in
// parentheses that cannot be shown whole. An empty `name` gives the
// reason's words alone.
std::vector<std::string> ReasonLines(std::string_view name, std::string_view reason, int width,
                                     int maxLines);

// "PHONELIS: No space left on device" split into the name and the reason
// at the last ": "; all of it the reason when there is none.
struct NamedReason {
  std::string name, reason;
};
NamedReason SplitReason(std::string_view text);

class Desk;

// Why the serial port of COM`port` last failed, as ReasonLines sets it
// after the device's path; none when the system did not say.
std::vector<std::string> PortFailureLines(Desk& desk, int port, int width, int maxLines);
