#include "text/dial_number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PhoneNumber, OnlyWhatAModemDialsIsKept) {
  struct Case {
    const char* text;
    bool uri;
    const char* number;
    const char* dropped;
  };
  const Case cases[] = {
      {"+1 (555) 555-0101", false, "+1 (555) 555-0101", ""},
      {"*31# 555.0101", false, "*31# 555.0101", ""},
      // A ";" would end the dial string and hand the rest to the modem as commands.
      {"tel:+1-555-555-0101;ext=102", false, "+1-555-555-0101,,102", ""},
      {"tel:+1-555-555-0101;ext=102", true, "+1-555-555-0101,,102", ""},
      {"TEL:%2B49%20030%201234;phone-context=+49", true, "+49 030 1234", ";phone-context=+49"},
      // An extension is digits: one holding anything else is left out whole.
      {"tel:555;ext=1!Cl?", false, "555", ";ext=1!Cl?"},
      {"tel:555;ext=%41T%5A", true, "555", ";ext=ATZ"},
      {"tel:555;ext=\u0661\u0662", false, "555,,12", ""},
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
      // Only what a dial string holds, yet no digit: no number.
      {"() - .", false, "", "() - ."},
      {"555 0101", true, "555 0101", ""},
      // Letters by the keypad; the words for "extension" of many languages.
      {"+1 800 FLOWERS", false, "+1 800 3569377", ""},
      {"1-800-GO-FEDEX", false, "1-800-46-33339", ""},
      {"+49 30 1234567 (AB)", false, "+49 30 1234567 ()", "AB"},
      {"555 0101 CY?", false, "555 0101 29", "?"},
      // More than the 15 digits of a number: the capitals are a remark.
      {"555 0100 ASK FOR BOB", false, "555 0100", "ASK FOR BOB"},
      {"+33 1 23 45 67 89 poste 12", false, "+33 1 23 45 67 89,,12", ""},
      {"+7 (495) 123-45-67 \u0434\u043E\u0431. 123", false, "+7 (495) 123-45-67,,123", ""},
      {"+7 495 123 4567 \u0414\u043E\u0431 5", false, "+7 495 123 4567,,5", ""},
      {"+49 30 1234 Durchwahl 56", false, "+49 30 1234,,56", ""},
      {"+49 30 1234-0 DW 56", false, "+49 30 1234-0,,56", ""},
      {"+39 06 1234 5678 interno 3", false, "+39 06 1234 5678,,3", ""},
      {"+39 06 1234 5678 int. 3", false, "+39 06 1234 5678,,3", ""},
      {"+31 20 123 4567 toestel 8", false, "+31 20 123 4567,,8", ""},
      {"+48 22 555 0100 wewn. 44", false, "+48 22 555 0100,,44", ""},
      {"+55 11 5555 0100 ramal 21", false, "+55 11 5555 0100,,21", ""},
      {"+34 91 555 0100 anexo 21", false, "+34 91 555 0100,,21", ""},
      {"555-0101, Ext: 12", false, "555-0101,,12", ""},
      {"+81 3 1234 5678 \u5185\u7DDA 21", false, "+81 3 1234 5678,,21", ""},
      {"+1 555 0101 international", false, "+1 555 0101", "international"},
      // The trunk prefix in brackets after a country code is not dialled from abroad.
      {"+44 (0)20 7946 0958", false, "+44 20 7946 0958", ""},
      {"+49(0)30 1234", false, "+49 30 1234", ""},
      {"0041 (0) 44 123", false, "0041 44 123", ""},
      {"(0)20 7946 0958", false, "(0)20 7946 0958", ""},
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

}  // namespace
