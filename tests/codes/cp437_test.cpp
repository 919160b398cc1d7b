#include "codes/cp437.h"

#include <gtest/gtest.h>

#include <map>
#include <string_view>

namespace {

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

TEST(Cp437Test, EveryCodeShowsAsItsOwnPrintableCharacter) {
  std::map<char32_t, int> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = kCp437ToUnicode[code];
    EXPECT_FALSE(IsControl(cp)) << "code " << code;
    if (code == 0) continue;  // shows as a blank, like the space
    auto [it, fresh] = seen.emplace(cp, code);
    EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " share U+" << std::hex
                       << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(kCp437ToUnicode[0], U' ');
  EXPECT_EQ(kCp437ToUnicode[32], U' ');
}

TEST(Cp437Test, KnownGlyphs) {
  const std::pair<int, char32_t> cases[] = {
      {1, U'\u263A'},   {2, U'\u263B'},   {7, U'\u2022'},   {13, U'\u266A'},  {24, U'\u2191'},
      {31, U'\u25BC'},  {65, U'A'},       {127, U'\u2302'}, {128, U'\u00C7'}, {130, U'\u00E9'},
      {158, U'\u20A7'}, {176, U'\u2591'}, {179, U'\u2502'}, {186, U'\u2551'}, {196, U'\u2500'},
      {201, U'\u2554'}, {205, U'\u2550'}, {219, U'\u2588'}, {224, U'\u03B1'}, {225, U'\u00DF'},
      {227, U'\u03C0'}, {230, U'\u00B5'}, {248, U'\u00B0'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (auto [code, cp] : cases) EXPECT_EQ(kCp437ToUnicode[code], cp) << "code " << code;
}

TEST(Cp437Test, UnicodeMapsBack) {
  for (int code = 1; code < 256; ++code)
    EXPECT_EQ(UnicodeToCp437(kCp437ToUnicode[code]), code) << "code " << code;
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
  // Look-alikes that keyboards and other code pages produce.
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 225);  // beta for the sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u03BC'), 230);  // mu for the micro sign
  EXPECT_EQ(UnicodeToCp437(U'\u2126'), 234);  // ohm sign for omega
  // No CP437 code at all.
  for (char32_t none : {U'\u20AC', U'\u0100', U'\U0001F600', U'\u00A4'})
    EXPECT_EQ(UnicodeToCp437(none), 0) << std::hex << static_cast<unsigned>(none);
}

TEST(Cp437Test, CapitalsOfTheLettersThatHaveThem) {
  // ASCII, then ü é ä å ç æ ö ñ; the others (à ß and the line characters)
  // have no capital of their own and stay.
  EXPECT_EQ(Cp437Upper("az\x81\x82\x84\x86\x87\x91\x94\xA4"), "AZ\x9A\x90\x8E\x8F\x80\x92\x99\xA5");
  EXPECT_EQ(Cp437Upper("\x85\xE1\xB3\x9A{@"), "\x85\xE1\xB3\x9A{@");
}

TEST(Cp437Test, AsciiFallbackLooksAlike) {
  for (int code = 0; code < 256; ++code) {
    const char c = Cp437AsciiFallback(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 32 && c < 127) << "code " << code;
    if (code >= 32 && code < 127) {
      EXPECT_EQ(c, code);
    }
  }
  // Box lines keep their shape in + - | (and = for the double horizontal).
  for (int code = 179; code <= 218; ++code) {
    EXPECT_NE(std::string_view("+-|=").find(Cp437AsciiFallback(code)), std::string_view::npos)
        << "code " << code;
  }
  const std::pair<int, char> cases[] = {
      {0, ' '},   {16, '>'},  {24, '^'},  {130, 'e'}, {142, 'A'}, {154, 'U'}, {164, 'n'},
      {168, '?'}, {176, ':'}, {178, '#'}, {179, '|'}, {186, '|'}, {196, '-'}, {201, '+'},
      {205, '='}, {219, '#'}, {223, '#'}, {225, 'B'}, {241, '+'}, {254, '#'}, {255, ' '},
  };
  for (auto [code, ascii] : cases) EXPECT_EQ(Cp437AsciiFallback(code), ascii) << "code " << code;
}
}  // namespace
