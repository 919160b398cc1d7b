#include "contacts/writers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
