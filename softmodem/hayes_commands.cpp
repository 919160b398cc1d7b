#include "softmodem/hayes_commands.h"

#include <cctype>

namespace {
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// Past one basic command starting at `at` (its letter, or its & % \ prefix
// and letter, then its number); S registers take =value or ?.
std::size_t SkipCommand(std::string_view text, std::size_t at) {
  const char c = Upper(text[at]);
  ++at;
  if ((c == '&' || c == '%' || c == '\\') && at < text.size()) ++at;
  at = SkipDigits(text, at);
  if (c == 'S' && at < text.size()) {
    if (text[at] == '?') return at + 1;
    if (text[at] == '=') return SkipDigits(text, at + 1);
  }
  return at;
}
}  // namespace

ModemRequest ParseCommandLine(std::string_view line) {
  ModemRequest request;
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string_view::npos || line.size() - at < 2 || Upper(line[at]) != 'A' ||
      Upper(line[at + 1]) != 'T')
    return request;
  request.isCommand = true;
  for (at += 2; at < line.size();) {
    const char c = Upper(line[at]);
    if (c == ' ') {
      ++at;
    } else if (c == 'D') {
      // The dial string is the rest of the line.
      request.dialString = std::string(line.substr(at + 1));
      break;
    } else if (c == '+') {
      // An extended command (+CMEE=1) runs to the next ; or the end.
      const std::size_t end = line.find(';', at);
      at = end == std::string_view::npos ? line.size() : end + 1;
    } else {
      if (c == 'H') {
        const std::size_t next = SkipDigits(line, at + 1);
        const std::string_view value = line.substr(at + 1, next - at - 1);
        if (value.empty() || value == "0") request.hangUp = true;
      }
      at = SkipCommand(line, at);
    }
  }
  return request;
}

std::string DialledNumber(std::string_view dialString) {
  std::string number;
  for (char c : dialString)
    if (IsDigit(c) || c == '+' || c == '*' || c == '#') number += c;
  return number;
}
