/*
 * Converts between CP437 bytes and Unicode, and gives ASCII look-alikes and capitals for the same
 * codes. One 256-entry table, indexed by code, serves both directions: the two functions that make
 * UTF-8 strings index it and hand the code points to AppendUtf8, while UnicodeToCp437 searches it
 * and then a short alias list. Bytes are cast to uint8_t before they index the table, because char
 * may be signed and codes above 127 would then be negative.
 */
#include "codes/cp437.h"

#include <string_view>

// Code 0 is a blank and 1-31, 127 are the glyphs the PC shows for them: a
// terminal must never receive a cell as a control byte.
// clang-format off
const std::array<char32_t, 256> kCp437ToUnicode = {
    // 0-31
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 32-127
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 128-255
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

namespace {

// ASCII look-alikes of codes 0-31 and 128-255, in code order.
constexpr std::string_view kLowFallback = " oo*****#o#mfdd*><|!PS_|^v><L-^v";
// Indexed by code minus 128, sixteen codes to a row: the full block, code 219, is index 91, the
// twelfth character of the sixth row, '#'. The assert below fails the build if either string loses
// or gains a character, which would shift the look-alikes after it.
constexpr std::string_view kHighFallback =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    ":##|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
static_assert(kLowFallback.size() == 32 && kHighFallback.size() == 128);

// Other code points typed for the same character: Greek letters that CP437
// shows with a look-alike, and the mathematical forms of a few of its symbols.
struct Alias {
  char32_t cp;
  std::uint8_t code;
};
constexpr Alias kAliases[] = {
    {U'\u03B2', 225},  // beta
    {U'\u2211', 228},  // n-ary summation
    {U'\u03BC', 230},  // mu
    {U'\u2126', 234},  // ohm sign
    {U'\u03D5', 237},  // phi symbol
    {U'\u2205', 237},  // empty set
    {U'\u2208', 238},  // element of
};
// The small letters with a capital in CP437, and that capital.
struct CasePair {
  std::uint8_t small;
  std::uint8_t capital;
};
constexpr CasePair kCasePairs[] = {
    {129, 154}, {130, 144}, {132, 142}, {134, 143}, {135, 128}, {145, 146}, {148, 153}, {164, 165},
};
}  // namespace

std::string Cp437Upper(std::string_view cp437) {
  std::string text(cp437);
  for (char& c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code >= 'a' && code <= 'z') c = static_cast<char>(code - 'a' + 'A');
    // Compares the byte as it was read, not the changed `c`. 130 (é) becomes 144 (É); 133 (à) is
    // in no pair and stays.
    for (const CasePair& pair : kCasePairs)
      if (pair.small == code) c = static_cast<char>(pair.capital);
  }
  return text;
}

char Cp437AsciiFallback(std::uint8_t code) {
  if (code < 32) return kLowFallback[code];
  if (code == 127) return '^';
  if (code < 127) return static_cast<char>(code);
  return kHighFallback[code - 128];
}

// A result of 0 means no match, but U+0000 gives it too, so a caller cannot tell the two apart.
std::uint8_t UnicodeToCp437(char32_t cp) {
  if (cp < 128) return static_cast<std::uint8_t>(cp);
  for (int code = 128; code < 256; ++code)
    if (kCp437ToUnicode[code] == cp) return static_cast<std::uint8_t>(code);
  // Starts at 1 because entry 0 is a blank, and U+0020 has already returned as 32.
  for (int code = 1; code < 32; ++code)
    if (kCp437ToUnicode[code] == cp) return static_cast<std::uint8_t>(code);
  if (cp == kCp437ToUnicode[127]) return 127;
  // Reached only when the table has no such character: U+03B2 is not in it, since entry 225 is
  // U+00DF, so the alias supplies 225.
  for (const Alias& alias : kAliases)
    if (alias.cp == cp) return alias.code;
  return 0;
}

// Works for code points up to U+FFFF; there is no four-byte form.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // U+2588 gives E2 96 88, from its top four bits (2), the middle six (0x16) and the low six
    // (0x08).
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437GlyphsToUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) AppendUtf8(out, kCp437ToUnicode[static_cast<std::uint8_t>(c)]);
  return out;
}

std::string Cp437TextToUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    // Copied without the table, whose entries for 0-31 and 127 are glyphs: byte 10 stays a line
    // end here, while Cp437GlyphsToUtf8 turns it into ◙.
    if (code < 128) {
      out += c;
    } else {
      AppendUtf8(out, kCp437ToUnicode[code]);
    }
  }
  return out;
}
