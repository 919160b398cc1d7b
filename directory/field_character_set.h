// The characters a typed field accepts: the printable codes 32-126 except
// the double quote.
#pragma once

#include <string_view>

// In the order the field editor is given them: the blank, A-Z, a-z, 1-9 and
// 0, the grave accent, then the other punctuation.
inline constexpr std::string_view kFieldCharacterSet =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890`"
    "~!@#$%^&*()-=_+[]{}:;'<>?,./\\|";

inline std::string_view FieldCharacterSet() {
  return kFieldCharacterSet;
}
