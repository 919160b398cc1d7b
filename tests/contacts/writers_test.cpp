#include "contacts/csv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "contacts/vcard.h"
#include "contacts/vdir.h"

namespace {

// Folding ends, and keeps every line within 75 bytes, whatever the bytes:
// a run of UTF-8 continuation bytes longer than a line has no place to cut
// between characters.
TEST(Writers, FoldingEndsForAnyBytes) {
  for (const std::string& name :
       {std::string(200, '\x80'), "a" + std::string(80, '\xBF'),
        std::string(74, 'a') + "\xE2\x96\x88" + std::string(90, '\x80')}) {
    std::istringstream lines(FormatVcard({{name, "1", ""}}));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_LE(line.size(), 75u + 1);  // with its CR
    }
    EXPECT_GT(count, 7);
  }
}

TEST(Writers, OnePersonsEntriesNextToEachOtherMakeOneCard) {
  const ExportedEntry blank{"", "", ""};
  const std::vector<ExportedEntry> entries = {
      blank,         {"Ann", "1", ""}, {"Ann", "", "a heading line"},
      blank,         {"Bob", "2", ""}, {"", "3", ""},
      {"", "4", ""}, {"Ann", "5", ""},
  };
  std::vector<std::vector<ExportedEntry>> cards = PersonCards(entries);
  std::vector<std::string> shown;
  for (const auto& card : cards) {
    std::string text;
    for (const ExportedEntry& e : card) text += "[" + e.name + "|" + e.number + "]";
    shown.push_back(text);
  }
  // Blank entries go with a card (the first one for those before it); no
  // name is no person, so entries without one are never put together.
  EXPECT_EQ(shown, (std::vector<std::string>{"[|][Ann|1][Ann|][|]", "[Bob|2]", "[|3]", "[|4]",
                                             "[Ann|5]"}));
}

// A number changed at the desk on a 4.0 card of tel: URIs keeps its
// types and PREF; its extension's commas are escaped, and the card read
// back pairs the entry with its TEL again.
TEST(Writers, AChangedNumberKeepsItsTelsTypesAndPref) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:ann\r\nFN:Ann Lee\r\n"
      "TEL;VALUE=uri;TYPE=cell;PREF=1:tel:+1-555-555-0100\r\n"
      "TEL;VALUE=uri;TYPE=\"work,voice\":tel:+1-555-555-0101\r\nEND:VCARD\r\n";
  const std::vector<ExportedEntry> before = {{"Ann Lee", "+1-555-555-0100", "CELL"},
                                             {"Ann Lee", "+1-555-555-0101", "WORK"}};
  const std::vector<ExportedEntry> after = {{"Ann Lee", "+1 555 555 0199,,12", "CELL"},
                                            {"Ann Lee", "+1-555-555-0101", "WORK"}};
  std::string changed = CardWithEntries(card, before, after);
  EXPECT_NE(changed.find(".TEL;TYPE=cell;PREF=1:+1 555 555 0199\\,\\,12\r\n"), std::string::npos)
      << changed;
  EXPECT_NE(changed.find("TEL;VALUE=uri;TYPE=\"work,voice\":tel:+1-555-555-0101\r\n"),
            std::string::npos)
      << changed;
  ContactsRead read = ReadVcards(changed);
  ASSERT_EQ(read.contacts.size(), 1u);
  ASSERT_EQ(read.contacts[0].exact.size(), 2u) << changed;
  EXPECT_TRUE(read.contacts[0].phones.empty()) << changed;
  EXPECT_EQ(read.contacts[0].exact[0].number, "+1 555 555 0199,,12");
}

// A TEL's escapes are undone before it is matched with its entry; a URI's
// are its own.
TEST(Writers, TelsAreMatchedAsDialled) {
  EXPECT_EQ(TelText("+1 201 555 0123,,1234"), "+1 201 555 0123\\,\\,1234");
  EXPECT_EQ(TelAsDialled("+1 201 555 0123\\,\\,1234", false), "+1 201 555 0123,,1234");
  EXPECT_EQ(TelAsDialled("+1 201 555 0123,,1234", false), "+1 201 555 0123,,1234");
  EXPECT_EQ(TelAsDialled("tel:+1-201\\,", true), "+1-201\\,");
}

}  // namespace
