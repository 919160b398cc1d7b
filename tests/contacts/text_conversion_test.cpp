/*
 * Tests the conversions between UTF-8, CP437 and named charsets, the UTF-8 validity check, and the
 * folding of text into a single line. Literal bytes go in and whole results are compared, with no
 * state shared between tests.
 */
#include "contacts/text_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextConversion, Utf8BecomesCp437TransliteratedOrAQuestionMark) {
  struct Case {
    const char* utf8;
    const char* cp437;
  };
  // A literal is split where a hex digit follows a \x escape: "\x82e" would be read as one escape,
  // not as 0x82 and an "e".
  const Case cases[] = {
      {"plain ASCII ~", "plain ASCII ~"},
      {"Zoë Müller Renée ß £ ½ ░",
       "Zo\x89 M\x81ller Ren\x82"
       "e \xE1 \x9C \xAB \xB0"},
      {"Łódź Ővári ł ő",
       "L\xA2"
       "dz Ov\xA0ri l o"},  // ó and á are in CP437
      {"€ “q” – …", "EUR \"q\" - ..."},
      {"李 ☎", "? ?"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

TEST(TextConversion, EveryCp437CharacterGoesThereAndBack) {
  std::string all;
  for (int byte = 32; byte < 256; ++byte) {
    if (byte != 127) all += static_cast<char>(byte);
  }
  std::string utf8 = Cp437ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToCp437(utf8), all);
}

TEST(TextConversion, CharsetsAndUtf8Validity) {
  EXPECT_EQ(CharsetToUtf8("Ren\xE9"
                          "e",
                          "ISO-8859-1"),
            "Renée");
  EXPECT_EQ(CharsetToUtf8("\x8E", "IBM437"), "Ä");
  EXPECT_FALSE(CharsetToUtf8("a", "X-NOSUCH"));
  EXPECT_FALSE(CharsetToUtf8("\xC3", "UTF-8"));
  for (const char* good : {"", "abc", "Zoë", "李", "\xF0\x9F\x93\x9E"}) {
    EXPECT_TRUE(IsValidUtf8(good)) << good;
  }
  // In order: two sequences cut short, an overlong NUL, the surrogate U+D800, U+110000 just past
  // the last code point, and a continuation byte without a lead.
  for (const char* bad :
       {"\xE9", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  }
}

TEST(TextConversion, SingleLineTurnsControlRunsIntoOneBlank) {
  EXPECT_EQ(SingleLine("  a\r\nb\tc\x1B\x7F"
                       "d  "),
            "a b c d");
  EXPECT_EQ(SingleLine("\r\n"), "");
  EXPECT_EQ(SingleLine("two  blanks"), "two  blanks");
}

}  // namespace
