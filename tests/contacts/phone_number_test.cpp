/*
 * Two tables check how a phone field's text becomes a dial string and how a phone label becomes a
 * type. A row is one independent call whose result is compared as exact text, so blanks count too.
 * The expectations do not stop the loop and print the input, so one run shows all the rows that
 * fail.
 */
#include "contacts/phone_number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PhoneNumber, OnlyWhatAModemDialsIsKept) {
  struct Case {
    const char* text;
    // Tells DialableNumber that the text is a URI. Percent escapes are then decoded, so
    // "%2B49%20030" gives "+49 030".
    bool uri;
    const char* number;
    // What was left out and has to be reported. Bidi marks vanish and a slash turns into a blank
    // without a report, while words do appear here: "Phone: 555 0101 (office)" drops "Phone:
    // office" but keeps the empty brackets.
    const char* dropped;
  };
  const Case cases[] = {
      {"+1 (555) 555-0101", false, "+1 (555) 555-0101", ""},
      {"*31# 555.0101", false, "*31# 555.0101", ""},
      // A ";" would end the dial string and hand the rest to the modem as commands.
      {"tel:+1-555-555-0101;ext=102", false, "+1-555-555-0101,,102", ""},
      {"tel:+1-555-555-0101;ext=102", true, "+1-555-555-0101,,102", ""},
      {"TEL:%2B49%20030%201234;phone-context=+49", true, "+49 030 1234", ";phone-context=+49"},
      {"+1 555 555 0101 ext. 102", false, "+1 555 555 0101,,102", ""},
      {"(555) 555-0101 x 7", false, "(555) 555-0101,,7", ""},
      {"555-0101;ext=9", false, "555-0101,,9", ""},
      {"555-0101;9", false, "555-0101,9", ""},  // a phone's "wait"
      {"5550101p102", false, "5550101,102", ""},
      {"9W555 0101", false, "9W555 0101", ""},
      {"T 555 0101", false, "T 555 0101", ""},
      {"X555 0000", false, "X555 0000", ""},  // the desk's own no-prefix mark
      // A no-break space, bidi marks, another script's digits, a dash and a slash.
      {"\u200E+49\u00A0170\u2013\u0661\u0662\u0663\u200F", false, "+49 170-123", ""},
      {"030/123 45", false, "030 123 45", ""},
      {"\uFF10\uFF13\uFF10 \u2460", false, "030 1", ""},
      {"Phone: 555 0101 (office)", false, "555 0101 ()", "Phone: office"},
      {"  555   0101  ", false, "555 0101", ""},
      {"sip:ann@example.com", true, "", "sip:ann@example.com"},
      {"n/a", false, "", "n/a"},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    DialNumber dial = DialableNumber(c.text, c.uri);
    EXPECT_EQ(dial.number, c.number) << c.text;
    EXPECT_EQ(dial.dropped, c.dropped) << c.text;
  }
}

TEST(PhoneNumber, LabelsBecomeTypes) {
  struct Case {
    const char* label;
    const char* type;
  };
  // A leading star, the text after ":::" and the "_$!<...>!$_" wrapping all go. "HomeFAX" is split
  // into HOME/FAX, and an unknown label is kept in capitals.
  const Case cases[] = {
      {"* Mobile", "CELL"},       {"Work Fax", "WORK/FAX"},
      {"Home ::: Other", "HOME"}, {"_$!<HomeFAX>!$_", "HOME/FAX"},
      {"_$!<Mobile>!$_", "CELL"}, {"_$!<Other>!$_", "OTHER"},
      {"Grandma", "GRANDMA"},     {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LabelType(c.label), c.type) << c.label;
}

}  // namespace
