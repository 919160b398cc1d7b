// The texts of contact files are UTF-8 (a vCard 2.1 value may name another
// charset); PHONELIS holds code page 437. Conversion goes through iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// CP437 for UTF-8 text: what code page 437 lacks is transliterated (ł to l,
// € to EUR), and "?" stands only where nothing fits.
std::string Utf8ToCp437(std::string_view utf8);

// UTF-8 for CP437 bytes, every byte one character.
std::string Cp437ToUtf8(std::string_view cp437);

// UTF-8 for text in `charset`; nothing when iconv does not know the charset
// or the text is not valid in it.
std::optional<std::string> CharsetToUtf8(std::string_view text, const std::string& charset);

bool IsValidUtf8(std::string_view text);

// The text as a single line: every run of control characters (line breaks,
// tabs) becomes one blank, and blanks at either end go. A line break inside
// a record would split PHONELIS's fixed-width lines.
std::string SingleLine(std::string_view text);
