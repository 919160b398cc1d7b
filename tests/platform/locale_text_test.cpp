// Text leaving the desk in the locale's charset: UTF-8, an 8-bit charset
// that has some of CP437's characters, and plain ASCII.
#include "platform/linux/locale_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// CP437: "Café │ Müller", a form feed, 0x7F, a line end; ß ½ ░.
const std::string kCp437 = "Caf\x82 \xB3 M\x81ller\x0C\x7F\r\n\xE1\xAB\xB0";

TEST(LocaleTextTest, Cp437TextInEachCharset) {
  const std::pair<const char*, std::string> cases[] = {
      {"UTF-8", "Café │ Müller\x0C\x7F\r\nß½░"},
      // Latin-1 has é, ü, ß and ½ but no line characters.
      {"ISO-8859-1", "Caf\xE9 | M\xFCller\x0C\x7F\r\n\xDF\xBD:"},
      // KOI8-R has the line characters and ░, but no é, ü, ß or ½.
      {"KOI8-R", "Cafe \x81 Muller\x0C\x7F\r\nB/\x90"},
      {"ANSI_X3.4-1968", "Cafe | Muller\x0C\x7F\r\nB/:"},
  };
  for (const auto& [codeset, expected] : cases)
    EXPECT_EQ(Cp437ToCharset(kCp437, codeset), expected) << codeset;
}

TEST(LocaleTextTest, Utf8TextInEachCharset) {
  const std::string utf8 =
      "\xE2\x94\x82Moving: caf\xC3\xA9 \xE2\x82\xAC \xFF!\n";  // │, é, €, a bad byte
  EXPECT_EQ(Utf8ToCharset(utf8, "UTF-8"), utf8);
  EXPECT_EQ(Utf8ToCharset(utf8, "ISO-8859-1"), "|Moving: caf\xE9 ? ?!\n");
  EXPECT_EQ(Utf8ToCharset(utf8, "ANSI_X3.4-1968"), "|Moving: cafe ? ?!\n");
}

TEST(LocaleTextTest, TheLocaleDecides) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(Cp437ToLocale("Caf\x82"), "Café");
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(Cp437ToLocale("Caf\x82"), "Cafe");
  EXPECT_EQ(Utf8ToLocale("\xE2\x94\x82"), "|");
  // Typed bytes: plain ASCII has none above 127.
  const InputCharset ascii = LocaleInputCharset();
  EXPECT_FALSE(ascii.utf8);
  EXPECT_EQ(ascii.codes, (std::array<std::uint8_t, 128>{}));
  std::setlocale(LC_CTYPE, "C.UTF-8");
  EXPECT_TRUE(LocaleInputCharset().utf8);
  std::setlocale(LC_CTYPE, before.c_str());
}

}  // namespace
