/*
 * Strips blanks, and a number's leading X or x, from directory texts.
 */
#include "contacts/exported_entry.h"

std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool HasNoPrefixMark(std::string_view number) {
  return !number.empty() && (number[0] == 'X' || number[0] == 'x');
}

std::string DialledText(std::string_view number) {
  // The mark goes before the trimming: "X 555" gives "555", but " X555" keeps its X.
  return Trimmed(HasNoPrefixMark(number) ? number.substr(1) : number);
}
