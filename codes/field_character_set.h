// The characters a typed field accepts: the printable codes 32-126 except
// the double quote, and the CP437 characters of codes 128-254 (accented
// letters, the sharp s, and the rest), which the key parser gives for what
// the user types in the terminal's own charset. Control codes, the double
// quote and 255 (a no-break space that looks like a blank) stay out.
#pragma once

#include <array>
#include <string_view>

namespace field_set_detail {
// The order the field editor is given them: the blank, A-Z, a-z, 1-9 and 0,
// the grave accent, then the other punctuation.
inline constexpr std::string_view kAscii =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890`"
    "~!@#$%^&*()-=_+[]{}:;'<>?,./\\|";
inline constexpr int kFirstHigh = 128, kLastHigh = 254;

inline constexpr auto kCharacters = [] {
  std::array<char, kAscii.size() + (kLastHigh - kFirstHigh + 1)> all{};
  std::size_t n = 0;
  for (char c : kAscii) all[n++] = c;
  for (int code = kFirstHigh; code <= kLastHigh; ++code) all[n++] = static_cast<char>(code);
  return all;
}();
}  // namespace field_set_detail

constexpr std::string_view FieldCharacterSet() {
  return {field_set_detail::kCharacters.data(), field_set_detail::kCharacters.size()};
}
