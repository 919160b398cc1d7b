#include "platform/linux/ambiguous_width.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <regex>
#include <string_view>
#include <vector>

namespace ambiguous_width {

namespace {

struct Range {
  char32_t first, last;
};
// The East Asian Width property's "A" ranges (Unicode 14) that hold a
// character of CP437.
constexpr Range kAmbiguous[] = {
    {0x00A1, 0x00A1}, {0x00A7, 0x00A8}, {0x00AA, 0x00AA}, {0x00B0, 0x00B4}, {0x00B6, 0x00BA},
    {0x00BC, 0x00BF}, {0x00C6, 0x00C6}, {0x00DE, 0x00E1}, {0x00E6, 0x00E6}, {0x00E8, 0x00EA},
    {0x00EC, 0x00ED}, {0x00F2, 0x00F3}, {0x00F7, 0x00FA}, {0x00FC, 0x00FC}, {0x0391, 0x03A1},
    {0x03A3, 0x03A9}, {0x03B1, 0x03C1}, {0x03C3, 0x03C9}, {0x2020, 0x2022}, {0x207F, 0x207F},
    {0x2190, 0x2199}, {0x221A, 0x221A}, {0x221D, 0x2220}, {0x2227, 0x222C}, {0x2248, 0x2248},
    {0x2260, 0x2261}, {0x2264, 0x2267}, {0x24EB, 0x254B}, {0x2550, 0x2573}, {0x2580, 0x258F},
    {0x2592, 0x2595}, {0x25A0, 0x25A1}, {0x25B2, 0x25B3}, {0x25BC, 0x25BD}, {0x25CB, 0x25CB},
    {0x2640, 0x2640}, {0x2642, 0x2642}, {0x2660, 0x2661}, {0x2663, 0x2665}, {0x2667, 0x266A},
};

// The frame's double line, ═, which every screen of the desk draws.
constexpr std::string_view kProbe = "\xE2\x95\x90";
// ESC [ row ; column R
const std::regex kPositionReport("\x1b\\[([0-9]{1,4});([0-9]{1,4})R");

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}
}  // namespace

bool IsAmbiguous(char32_t cp) {
  for (const Range& r : kAmbiguous)
    if (cp >= r.first && cp <= r.last) return true;
  return false;
}

Answers AskTerminal(int in, int out, const std::string& report, const std::string& eraseRow,
                    const std::string& repeatOnce, std::string& early, int waitMs) {
  Answers answers;
  if (report.empty()) return answers;
  // The second question only where the description declares a repeat: a
  // terminal that takes it after a multibyte character moves on one column.
  const int questions = repeatOnce.empty() ? 1 : 2;
  std::string asked = "\r" + std::string(kProbe) + report;
  if (questions == 2) asked += repeatOnce + report;
  WriteAll(out, asked);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  std::string came;
  std::vector<int> columns;
  while (static_cast<int>(columns.size()) < questions) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{in, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) break;
    char buffer[256];
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n <= 0) break;
    came.append(buffer, static_cast<std::size_t>(n));
    // The answers taken out; what is left are typed keys.
    std::smatch answer;
    while (static_cast<int>(columns.size()) < questions &&
           std::regex_search(came, answer, kPositionReport)) {
      columns.push_back(std::stoi(answer[2].str()));
      came = answer.prefix().str() + answer.suffix().str();
    }
  }
  WriteAll(out,
           "\r" + (eraseRow.empty() ? std::string(questions == 2 ? "   \r" : "  \r") : eraseRow));
  early += came;
  // From the first column, a narrow character leaves the cursor in the
  // second, a wide one in the third.
  if (!columns.empty()) answers.ambiguousWide = columns[0] >= 3;
  if (columns.size() == 2) answers.repeatsMultibyte = columns[1] > columns[0];
  return answers;
}

}  // namespace ambiguous_width
