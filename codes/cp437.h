// Code page 437 to Unicode, for showing cells on a Unicode terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point each CP437 code shows as: 0 as a blank, 1-31 and
// 127 as the PC glyphs (never as control bytes).
extern const std::array<char32_t, 256> kCp437ToUnicode;

// A plain ASCII look-alike of each code, for terminals without UTF-8.
char Cp437AsciiFallback(std::uint8_t code);

// The CP437 code of a Unicode code point, or 0 when it has none.
std::uint8_t UnicodeToCp437(char32_t cp);

// Capitals of CP437 text for comparing without regard to case: the ASCII
// letters and the accented small letters whose capital CP437 also has
// (ü Ü, é É, ä Ä, å Å, ç Ç, æ Æ, ö Ö, ñ Ñ); every other byte stays.
std::string Cp437Upper(std::string_view cp437);

// Appends the UTF-8 bytes of a code point (the table needs three at most).
void AppendUtf8(std::string& out, char32_t cp);

// CP437 text as UTF-8, each code as it shows on the display: 1-31 as the
// PC glyphs, never as control characters. (Text for a file keeps its
// control codes: Cp437TextToUtf8 below, and rdk14-contacts' own in
// text/text_conversion.h.)
std::string Cp437GlyphsToUtf8(std::string_view cp437);

// CP437 text as UTF-8 for a file or another program: control codes 0-31
// and 127 stay control codes (line ends, form feeds), 128-255 become the
// characters they stand for.
std::string Cp437TextToUtf8(std::string_view cp437);
