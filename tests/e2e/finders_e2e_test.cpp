// The area-code and time-zone finders in a real terminal: opened from the
// main screen, used, and left with Escape onto the main screen as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/e2e_harness.h"

using e2e::Terminal;

namespace {

// A desk with two entries and the highlight moved to the second.
class FindersE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = e2e::MakeTempDir();
    e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("Ann", "555-0101"),
                                                          e2e::Record("Bob", "555-0102")}));
    t = std::make_unique<Terminal>(e2e::InFolder(dir));
    ASSERT_TRUE(e2e::WaitForMainScreen(*t)) << t->Screen();
    t->Keys({"Down"});
    ASSERT_TRUE(t->WaitFor("# 2 ", 5)) << t->Screen();
    t->Settle();
    before = e2e::AboveClock(*t);
  }
  void TearDown() override {
    if (!t) return;
    t->Keys({"Escape"});
    EXPECT_TRUE(t->WaitExit(10));
  }
  std::unique_ptr<Terminal> t;
  std::string before;  // rows 1-24 of the main screen
};

TEST_F(FindersE2E, AreaCodeFinderBrowsesSearchesAndLeaves) {
  t->Type("a");
  ASSERT_TRUE(t->WaitFor("CITY, STATE OR PROVINCE +AREA CODE", 5)) << t->Screen();
  EXPECT_EQ(e2e::ColumnOf(t->Row(5), "║     Also use: ↑, ↓, Page Up, Page Down, Home, and End  ║"),
            23)
      << t->Screen();
  EXPECT_NE(t->Row(12).find("║  ALABAMA (Birmingham, Mobile, Huntsville)   │    205   ║"),
            std::string::npos)
      << t->Screen();

  t->Keys({"End"});
  ASSERT_TRUE(t->WaitFor("YUKON \\(Whitehorse\\) +│    403", 5)) << t->Screen();
  t->Keys({"Home", "PPage"});
  ASSERT_TRUE(t->WaitFor("ALABAMA \\(Birmingham", 5)) << t->Screen();

  t->Type("louis");
  ASSERT_TRUE(t->WaitFor("MISSOURI \\(Jefferson City, St Louis\\) +│    314", 5)) << t->Screen();
  t->Settle();
  EXPECT_NE(t->Row(8).find("║ LOUIS_"), std::string::npos) << t->Screen();
  EXPECT_NE(t->Row(12).find("KENTUCKY (Middletown, Louisville)"), std::string::npos);
  EXPECT_NE(t->Row(13).find("LOUISIANA (Baton Rouge, New Orleans)"), std::string::npos);
  EXPECT_NE(t->Row(14).find("LOUISIANA (Lafayette, Shreveport)"), std::string::npos);
  EXPECT_NE(t->Row(15).find("MISSOURI (Jefferson City, St Louis)"), std::string::npos);

  // Left moves the window one column; Escape puts it away.
  EXPECT_EQ(e2e::ColumnOf(t->Row(12), "║  KENTUCKY"), 23);
  t->Keys({"Left"});
  t->Settle();
  EXPECT_EQ(e2e::ColumnOf(t->Row(12), "║  KENTUCKY"), 22);

  t->Keys({"Escape"});
  t->Settle();
  EXPECT_EQ(e2e::AboveClock(*t), before);
}

TEST_F(FindersE2E, TimeZoneFinderSearchesAndLeaves) {
  t->Type("T");
  ASSERT_TRUE(t->WaitFor("CITY NAME +\\+/- EASTERN", 5)) << t->Screen();
  t->Type("san");
  ASSERT_TRUE(t->WaitFor("SANTA FE, NM +MOUNTAIN -2", 5)) << t->Screen();
  t->Settle();
  EXPECT_NE(t->Row(7).find("║ SAN_"), std::string::npos) << t->Screen();
  EXPECT_NE(t->Row(12).find("║ SAN ANTONIO, TX           CENTRAL  -1 ║"), std::string::npos)
      << t->Screen();
  EXPECT_NE(t->Row(17).find("║ SAN JUAN, PR              ATLANTIC +1 ║"), std::string::npos)
      << t->Screen();

  // Digits are not taken; Backspace searches the shorter text again.
  t->Type("7");
  t->Keys({"BSpace"});
  ASSERT_TRUE(t->WaitFor("║ SA_ ", 5)) << t->Screen();
  ASSERT_TRUE(t->WaitFor("SAGINAW, MI +EASTERN", 5)) << t->Screen();
  EXPECT_NE(t->Row(12).find("║ SACRAMENTO, CA            PACIFIC  -3 ║"), std::string::npos)
      << t->Screen();

  t->Keys({"Escape"});
  t->Settle();
  EXPECT_EQ(e2e::AboveClock(*t), before);
}

}  // namespace
