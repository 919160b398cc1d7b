// The locale the terminal is driven in, from the settings a user's login
// or ssh leaves.
#include "platform/linux/terminal_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/scoped_setting.h"

namespace {

TEST(TerminalLocale, ANameThatCannotBeSetButSaysUtf8IsStillUtf8) {
  struct LocaleCase {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  };
  const LocaleCase cases[] = {
      {"xx_XX.UTF-8", nullptr, nullptr, true},  // never generated
      {nullptr, "UTF-8", "C", true},            // as ssh from a Mac sends it
      {nullptr, nullptr, "xx_XX.utf8", true},
      {nullptr, nullptr, "C.UTF-8", true},
      {"xx_XX.ISO-8859-1", nullptr, nullptr, false},  // not UTF-8: the C locale's ASCII
      {nullptr, nullptr, "C", false},
  };
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const LocaleCase& c : cases) {
    ScopedSetting all("LC_ALL", c.all), ctype("LC_CTYPE", c.ctype), lang("LANG", c.lang);
    std::setlocale(LC_ALL, "C");
    terminal_locale::SetFromSettings();
    EXPECT_EQ(terminal_locale::Utf8(), c.utf8) << terminal_locale::RequestedName();
    // A program started now (the viewer) sets the same charset from what
    // it inherits.
    const std::string desk = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_ALL, "");
    EXPECT_EQ(terminal_locale::Utf8(), c.utf8) << "inherited, " << terminal_locale::RequestedName();
    std::setlocale(LC_CTYPE, desk.c_str());
  }
  std::setlocale(LC_ALL, before.c_str());
}

TEST(TerminalLocale, NamesThatSayUtf8) {
  for (const char* name : {"de_DE.UTF-8", "en_US.utf8", "UTF-8", "sr_RS.UTF-8@latin"})
    EXPECT_TRUE(terminal_locale::NameSaysUtf8(name)) << name;
  for (const char* name : {"", "C", "POSIX", "en_US.ISO-8859-1", "ru_RU.KOI8-R"})
    EXPECT_FALSE(terminal_locale::NameSaysUtf8(name)) << name;
}

}  // namespace
