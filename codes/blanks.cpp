/*
 * Fits text into fixed-width fields with blanks and takes the trailing blanks off again.
 */
#include "codes/blanks.h"

std::string PadCut(std::string_view text, std::size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

std::string TrimRight(std::string_view text) {
  // Empty or all-blank text finds nothing and gives an empty string.
  std::size_t last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view{}
                                                    : text.substr(0, last + 1));
}
