// The texts of contact files are UTF-8 (a file may come in another charset,
// a vCard 2.1 value may name its own); PHONELIS holds code page 437.
// Charsets go through iconv; normalisation and transliteration through ICU.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// CP437 for UTF-8 text, and what the conversion had to do.
struct Cp437Text {
  std::string text;
  bool transliterated = false;  // characters CP437 lacks were written in Latin letters
  int unknown = 0;              // characters nothing fits, each now a "?"
  int pictographs = 0;          // emoji and pictographs a name dropped
};

enum class TextKind { kText, kName };

// The text in NFC first (an e and a combining accent are é, which CP437
// has); a word in a script CP437 cannot show whole (Cyrillic, Greek, Han,
// Hangul ...) becomes Latin letters by the script's own romanisation (see
// RomanisationFor), any other character CP437 lacks its nearest plain form
// (ł to l, € to EUR), and "?" stands only where nothing fits. A name
// (kName) drops its emoji and pictographs, and each word romanised from a
// script without capitals gets one.
Cp437Text ToCp437(std::string_view utf8, TextKind kind = TextKind::kText);
std::string Utf8ToCp437(std::string_view utf8);

// The ICU transliterators the words of the first script other than Latin
// in `utf8` go through ("Russian-Latin/BGN; Any-Latin; Latin-ASCII"); empty
// when it has none. Every ID of the table, for checking ICU has them.
std::string RomanisationFor(std::string_view utf8);
std::vector<std::string> RomanisationIds();

// Whether the text holds Han characters (kanji), which are read one way in
// Chinese and others in Japanese; whether it is all kana (and blanks).
bool HasHan(std::string_view utf8);
bool IsKanaText(std::string_view utf8);

// UTF-8 for CP437 bytes, every byte one character.
std::string Cp437ToUtf8(std::string_view cp437);

// UTF-8 for text in `charset` (any name iconv knows); nothing when iconv
// does not know the charset or the text is not valid in it. The result is
// always valid UTF-8.
std::optional<std::string> CharsetToUtf8(std::string_view text, const std::string& charset);

// Whether iconv can convert from `charset` to UTF-8.
bool IsKnownCharset(const std::string& charset);

// A whole file's text in UTF-8: in `charset` when one is given, else by its
// byte order mark (UTF-8, UTF-16 LE or BE), else as it is (it is checked
// where it is read). `converted` says whether the bytes were converted.
struct FileText {
  std::string utf8;
  bool converted = false;
  int errorLine = 0;  // when the bytes are not valid in their charset
  std::string error;
};
FileText FileTextToUtf8(std::string_view bytes, const std::optional<std::string>& charset);
// The same, taking over `bytes` where they are UTF-8 already (no copy of a
// big file).
FileText FileTextToUtf8(std::string&& bytes, const std::optional<std::string>& charset);

bool IsValidUtf8(std::string_view text);
// Where the first byte that breaks UTF-8 is; npos when there is none.
std::size_t FirstInvalidUtf8(std::string_view text);
// The line (from 1) that the byte at `offset` is on.
int LineAt(std::string_view text, std::size_t offset);

// "=XX" (quoted-printable) or "%XX" (URIs), with `escape` the "=" or "%", is
// the byte XX; an escape that starts no such pair stays as it is.
std::string HexEscapesDecoded(std::string_view text, char escape);

// The text as a single line: every run of control characters (line breaks,
// tabs) becomes one blank, and blanks at either end go. A line break inside
// a record would split PHONELIS's fixed-width lines.
std::string SingleLine(std::string_view text);
