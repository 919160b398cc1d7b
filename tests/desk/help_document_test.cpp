// The help document must hold a section for every topic a screen asks for,
// found by the viewer's search from the top: the first place the topic's
// text occurs is the start of that section's heading.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "codes/cp437.h"

TEST(HelpDocument, EveryTopicLeadsToTheStartOfItsHeading) {
  std::ifstream in(std::string(SOURCE_DIR) + "/README.DOC", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string doc = bytes.str();
  // The topics as the screens set them (179 shows as a box line).
  const char* topics[] = {"\xB3Moving",
                          "F - Find",
                          "Del -",
                          "P - Prin",
                          "\xB3Using the",
                          "M - Manual",
                          "\xB3"
                          "Configuring",
                          "Q - Quick",
                          "A - Area",
                          "T - Time",
                          "G - Hangman",
                          "Z - Zip"};
  for (const char* topic : topics) {
    const std::string text = Cp437GlyphsToUtf8(topic);
    std::size_t at = doc.find(text);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_TRUE(at == 0 || doc[at - 1] == '\n') << text << " first occurs inside a line";
  }
}
