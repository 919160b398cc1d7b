// A number as any contact file may write it, made into what a modem dials:
// only digits, + * #, blanks, ( ) - . , and the dial modifiers are left,
// and a number without a digit is none.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "contacts/contact_phones.h"
#include "fuzz_check.h"
#include "text/dial_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const DialNumber dial = DialableNumber(text, data[0] & 1);
  bool digit = false;
  for (char c : dial.number) {
    FUZZ_CHECK(std::string_view("0123456789+*# ()-.,TPWXtpwx").find(c) != std::string_view::npos,
               "a character a modem does not dial");
    digit = digit || (c >= '0' && c <= '9');
  }
  FUZZ_CHECK(dial.number.empty() || digit, "a number without a digit");
  LabelType(text);
  return 0;
}
