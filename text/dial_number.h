// A number as a contact file, a tel: link or a command line writes it,
// made into what a Hayes modem dials.
#pragma once

#include <string>
#include <string_view>

struct DialNumber {
  // ASCII only: digits, + * #, blanks, ( ) - . , and the dial modifiers;
  // empty when the text holds no digit (it is no phone number).
  std::string number;
  // What was left out, in UTF-8 ("Tel", "sip:ann@example.com"), parted by
  // blanks; empty when nothing was.
  std::string dropped;
};

// The number in `text`, a TEL value or a phone column's field; `uri` when a
// vCard gives it as a URI (VALUE=uri), where only tel: is a phone number.
// "tel:" and its URI escapes go, an extension (";ext=102", "ext. 102",
// "x102") is dialled after two pauses (",,102"), digits of any script become
// 0-9, dashes and blanks of any kind - and a blank, "/" a blank; a p after a
// digit is a pause (","). Letters go, except a T or P before the digits (tone,
// pulse), a W after a digit (wait for the dial tone) and a first X, the
// desk's mark for a number dialled without the prefix.
DialNumber DialableNumber(std::string_view text, bool uri);

// Whether `text` holds only what a dial string keeps as it stands: digits,
// + * #, blanks and ( ) - . , (as most numbers are written). Such a text is
// one number, and DialableNumber makes it with no character database.
bool IsPlainNumber(std::string_view text);
