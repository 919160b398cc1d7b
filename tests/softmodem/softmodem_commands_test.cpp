// The softmodem's command lines: the configured commands cut into words,
// the number put into them, the desk's Hayes lines, and its own options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "softmodem/command_words.h"
#include "softmodem/hayes_commands.h"
#include "softmodem/soft_modem.h"

namespace {

using Words = std::vector<std::string>;

// Blanks and tabs part words, and touching pieces join: 'it', "'" and 's' make it's. Inside double
// quotes a backslash is dropped before a quote or another backslash but stays before other
// characters, as in \c. Empty quotes still make a word. Shell characters such as $, ; and > are
// plain text.
TEST(SoftModemCommands, SplitsAsAShellQuotesWithoutRunningOne) {
  struct Case {
    const char* text;
    Words words;
    const char* error;
  };
  const Case cases[] = {
      {"xdg-open tel:{number}", {"xdg-open", "tel:{number}"}, ""},
      {"  a \t b  ", {"a", "b"}, ""},
      {R"(baresip -e "/dial {number}")", {"baresip", "-e", "/dial {number}"}, ""},
      {R"(say 'it'"'"'s' "a \"b\" \\ \c")", {"say", "it's", R"(a "b" \ \c)"}, ""},
      {R"(a\ b c\'d)", {"a b", "c'd"}, ""},
      {"x '' \"\"", {"x", "", ""}, ""},
      {"$(rm -rf ~); `id` > f", {"$(rm", "-rf", "~);", "`id`", ">", "f"}, ""},
      {"dial 'open", {}, "unclosed quote"},
      {"dial \"open", {}, "unclosed quote"},
      {"   ", {}, "empty"},
  };
  for (const Case& c : cases) {
    const CommandWords got = SplitCommand(c.text);
    // A failed split must give no words at all, not the ones read before the open quote.
    EXPECT_EQ(got.words, c.words) << c.text;
    EXPECT_EQ(got.error, c.error) << c.text;
  }
}

TEST(SoftModemCommands, TheNumberGoesIntoTheWordsAfterTheSplit) {
  // A number with blanks or shell text in it stays inside its word.
  EXPECT_EQ(WithNumber({"call", "tel:{number}", "{number}{number}"}, "1 2;x"),
            (Words{"call", "tel:1 2;x", "1 2;x1 2;x"}));
  // The number's own text is not searched again: a number that reads "{number}" goes in once and
  // stays.
  EXPECT_EQ(WithNumber({"/dial {number}@host"}, "{number}"), (Words{"/dial {number}@host"}));
  // The placeholder may stand anywhere inside a word, but must be complete.
  EXPECT_TRUE(TakesNumber({"a", "x{number}y"}));
  EXPECT_FALSE(TakesNumber({"a", "{numb}"}));
}

TEST(SoftModemCommands, ReadsTheDesksCommandLines) {
  struct Case {
    const char* line;
    bool isCommand;
    bool hangUp;
    const char* dial;  // nullptr: no dial
  };
  // AT may be in either case. H and H0 hang up, H1 does not. D takes the rest of the line as it
  // stands, with its case and trailing blanks. A "+" command runs as one piece up to its
  // semicolon, so the H in "+CHUP" is no hang-up, while the D after "+CLIP=1;" does dial.
  const Case cases[] = {
      {"ATM1L2", true, false, nullptr},
      {"at", true, false, nullptr},
      {"", false, false, nullptr},
      {"hello", false, false, nullptr},
      {"ATH", true, true, nullptr},
      {"ATH0", true, true, nullptr},
      {"ATH1", true, false, nullptr},
      {"ATZ H", true, true, nullptr},
      {"ATDT555-1234   ", true, false, "T555-1234   "},
      {"atdp9,555", true, false, "p9,555"},
      // &D2 and S registers take their letters and values with them.
      {"AT&D2S7=45DT123;", true, false, "T123;"},
      {"ATS0?D1", true, false, "1"},
      {"AT+CMEE=1;+CLIP=1;D+4930;", true, false, "+4930;"},
      {"AT+CHUP", true, false, nullptr},
      {"ATHDT12", true, true, "T12"},
  };
  for (const Case& c : cases) {
    const ModemRequest got = ParseCommandLine(c.line);
    EXPECT_EQ(got.isCommand, c.isCommand) << c.line;
    EXPECT_EQ(got.hangUp, c.hangUp) << c.line;
    EXPECT_EQ(got.dialString.has_value(), c.dial != nullptr) << c.line;
    // The check above lets the test go on after a mismatch, so the value is read only when there
    // is one.
    if (c.dial && got.dialString) {
      EXPECT_EQ(*got.dialString, c.dial) << c.line;
    }
  }
}

// Digits, "*", "#" and a leading "+" survive; letters, blanks and punctuation drop out. In "T1
// 2$(touch x)3`id`;|&" that leaves "123". Text without a digit gives an empty number.
TEST(SoftModemCommands, DialsOnlyWhatAPhoneDials) {
  EXPECT_EQ(DialledNumber("T555-1234                      "), "5551234");
  EXPECT_EQ(DialledNumber("T9,(030) 123 45;"), "903012345");
  EXPECT_EQ(DialledNumber("+49 30*31#"), "+4930*31#");
  EXPECT_EQ(DialledNumber("T1 2$(touch x)3`id`;|&"), "123");
  EXPECT_EQ(DialledNumber("T;W,"), "");
}

TEST(SoftModemCommands, OptionsAndWhatIsWrongWithThem) {
  struct Case {
    Words args;
    const char* error;
  };
  // An option's command may follow as the next word or after "=". The dial command is required and
  // must hold {number}; the hang-up command may be left out or go without it. Errors found in a
  // command begin with the option it belongs to.
  const Case cases[] = {
      {{"--dial", "xdg-open tel:{number}"}, ""},
      {{"--dial=call {number}", "--hangup=stop"}, ""},
      {{"--dial", "call {number}", "--hangup", "stop {number}"}, ""},
      {{}, "--dial missing"},
      {{"--hangup", "stop"}, "--dial missing"},
      {{"--dial"}, "--dial: no command"},
      {{"--dial", "xdg-open tel:"}, "--dial: no {number}"},
      {{"--dial", "call '{number}"}, "--dial: unclosed quote"},
      {{"--dial", " "}, "--dial: empty"},
      {{"--dial", "call {number}", "--hangup", ""}, "--hangup: empty"},
      {{"--dial", "call {number}", "--speed", "9600"}, "unknown option --speed"},
  };
  for (const Case& c : cases) {
    const SoftModemConfig config = ParseSoftModemArguments(c.args);
    EXPECT_EQ(config.error, c.error) << ::testing::PrintToString(c.args);
  }
  const SoftModemConfig config =
      ParseSoftModemArguments({"--dial", "baresip -e \"/dial {number}\"", "--hangup", "a 'b c'"});
  // The commands are kept as split words, with {number} still in place until a call is dialled.
  EXPECT_EQ(config.dial, (Words{"baresip", "-e", "/dial {number}"}));
  EXPECT_EQ(config.hangUp, (Words{"a", "b c"}));
  EXPECT_TRUE(ParseSoftModemArguments({"--help"}).help);
}

}  // namespace
