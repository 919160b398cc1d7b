/*
 * Feeds phone fields to AddNumber, which adds the numbers it finds to a Contact as typed phones,
 * and labels to LabelType, which turns them into such types. Tables of cases give the input beside
 * the expected result.
 */
#include "contacts/contact_phones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Two numbers in one field are two entries of the person, and said so.
TEST(PhoneNumber, TwoNumbersInOneFieldAreTwo) {
  struct Case {
    const char* text;
    std::vector<std::string> numbers;
  };
  const Case cases[] = {
      {"555-0100 / 555-0101", {"555-0100", "555-0101"}},
      {"555-0100/555-0101", {"555-0100", "555-0101"}},
      {"555-0100; 555-0101", {"555-0100", "555-0101"}},
      {"0171 1234567 or 030 1234567", {"0171 1234567", "030 1234567"}},
      {"0171 1234567 oder 030 1234567", {"0171 1234567", "030 1234567"}},
      {"0171 1234567\n030 1234567", {"0171 1234567", "030 1234567"}},
      // An area code's slash, a wait and a word without a number part nothing.
      {"030/123 45", {"030 123 45"}},
      {"0171/1234567", {"0171 1234567"}},
      {"555-0101;9", {"555-0101,9"}},
      {"555-0101 or later", {"555-0101"}},
  };
  for (const Case& c : cases) {
    // A fresh Contact per case keeps the phones and remarks of one case out of the next.
    Contact contact;
    int notNumbers = 0;
    AddNumber(c.text, false, "CELL", contact, notNumbers);
    std::vector<std::string> numbers;
    for (const Phone& phone : contact.phones) {
      numbers.push_back(phone.number);
      EXPECT_EQ(phone.type, "CELL") << c.text;
    }
    EXPECT_EQ(numbers, c.numbers) << c.text;
    bool said = std::any_of(
        contact.remarks.begin(), contact.remarks.end(),
        [](const std::string& r) { return r.find("numbers, an entry each") != std::string::npos; });
    // Checked both ways: two numbers need the remark, while "030/123 45", one number, must come
    // without it.
    EXPECT_EQ(said, c.numbers.size() > 1) << c.text;
  }
}

TEST(PhoneNumber, LabelsBecomeTypes) {
  struct Case {
    const char* label;
    const char* type;
  };
  // "Home ::: Other" takes the part before the colons, a wrapped "_$!<Mobile>!$_" reads as "*
  // Mobile" does, and an unknown label becomes its own type in capitals.
  const Case cases[] = {
      {"* Mobile", "CELL"},       {"Work Fax", "WORK/FAX"},
      {"Home ::: Other", "HOME"}, {"_$!<HomeFAX>!$_", "HOME/FAX"},
      {"_$!<Mobile>!$_", "CELL"}, {"_$!<Other>!$_", "OTHER"},
      {"Grandma", "GRANDMA"},     {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LabelType(c.label), c.type) << c.label;
}

}  // namespace
