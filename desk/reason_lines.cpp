/*
 * Lays out a failure's name and reason as a few lines of limited width for a notice. SplitReason
 * cuts a combined text in two, and ReasonLines joins the parts again as "name: reason", wrapped
 * between words. PortFailureLines takes both parts from the serial port instead.
 */
#include "desk/reason_lines.h"

#include <algorithm>
#include <sstream>

#include "desk/desk.h"

namespace {
std::vector<std::string> Words(std::string_view text) {
  // Extraction skips runs of white space, so line breaks inside a reason cannot upset the layout.
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The end of `name` behind "...", so that it takes at most `room` columns.
std::string KeepEnd(std::string_view name, int room) {
  if (static_cast<int>(name.size()) <= room) return std::string(name);
  // Three columns or fewer have no room for the dots and a character; a negative room counts as
  // none.
  if (room <= 3) return std::string(name.substr(name.size() - std::max(room, 0)));
  return "..." + std::string(name.substr(name.size() - (room - 3)));
}

// Drops an opened remark whose closing parenthesis was left out.
void DropOpenRemark(std::string& line) {
  const std::size_t open = line.rfind('(');
  if (open != std::string::npos && line.find(')', open) == std::string::npos) {
    line.erase(open);
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
}
}  // namespace

std::vector<std::string> ReasonLines(std::string_view name, std::string_view reason, int width,
                                     int maxLines) {
  std::vector<std::string> lines;
  if (width <= 0 || maxLines <= 0) return lines;
  const std::vector<std::string> words = Words(reason);
  std::string line;
  if (!name.empty()) {
    // The name leaves room on its line for the reason's first word.
    const int firstWord = words.empty() ? 0 : static_cast<int>(words.front().size()) + 1;
    // One column is kept for the colon. With a single line of width 33 and a first word of 10
    // letters, firstWord is 11 and room is 21: 21 + 1 + 11 fills the 33 exactly. A long first word
    // cannot push the name below half the width.
    const int room = maxLines > 1 ? width - 1 : std::max(width - 1 - firstWord, width / 2);
    line = KeepEnd(name, room) + ":";
  }
  std::size_t next = 0;
  for (; next < words.size(); ++next) {
    const std::string& word = words[next];
    const std::string joined = line.empty() ? word : line + " " + word;
    if (static_cast<int>(joined.size()) <= width) {
      line = joined;
      continue;
    }
    // Leaving here keeps `next` below words.size(), which marks the reason as cut short.
    if (static_cast<int>(lines.size()) + 1 >= maxLines) break;
    lines.push_back(line);
    line = word.substr(0, width);
  }
  if (next < words.size()) DropOpenRemark(line);
  if (!line.empty()) lines.push_back(line);
  return lines;
}

NamedReason SplitReason(std::string_view text) {
  // The last ": " divides, so a name that holds one itself stays whole. Without one, the whole
  // text is the reason and the name is empty.
  const std::size_t colon = text.rfind(": ");
  if (colon == std::string_view::npos) return {"", std::string(text)};
  return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 2))};
}

std::vector<std::string> PortFailureLines(Desk& desk, int port, int width, int maxLines) {
  const std::string reason = desk.services.serial.SerialFailure(port);
  if (reason.empty()) return {};
  // A command's reason names its program; a device's goes after its path.
  std::string name = desk.services.serial.SerialDevice(port).path;
  // With position 0, rfind tests only the first character; a bar later in the path keeps the name.
  if (name.rfind('|', 0) == 0) name.clear();
  return ReasonLines(name, reason, width, maxLines);
}
