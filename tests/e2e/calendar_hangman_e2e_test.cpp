// The calendar and hangman in a real terminal: a month each way, a guess.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "e2e/e2e_harness.h"

using e2e::Terminal;

namespace {
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

// "Month, Year" of the month `offset` months from the current one.
std::string MonthTitle(int offset) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int months = (local.tm_year + 1900) * 12 + local.tm_mon + offset;
  return std::string(kMonths[months % 12]) + ", " + std::to_string(months / 12);
}
}  // namespace

TEST(CalendarHangmanE2E, CalendarStepsAMonthEachWay) {
  Terminal t(e2e::WithArgs({"/N"}));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"z"});
  ASSERT_TRUE(t.WaitFor(MonthTitle(0), 5)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("SU   MO   TU   WE   TH   FR   SA", 2)) << t.Screen();
  EXPECT_NE(t.Screen().find("Page Down - Last Year"), std::string::npos) << t.Screen();
  t.Keys({"+"});
  ASSERT_TRUE(t.WaitFor(MonthTitle(1), 5)) << t.Screen();
  t.Keys({"-", "-"});
  ASSERT_TRUE(t.WaitFor(MonthTitle(-1), 5)) << t.Screen();
  t.Keys({"PPage"});
  ASSERT_TRUE(t.WaitFor(MonthTitle(11), 5)) << t.Screen();
  t.Keys({"Escape"});
  t.Settle();
  EXPECT_EQ(t.Screen().find("Next Month"), std::string::npos) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
}

TEST(CalendarHangmanE2E, HangmanTakesAGuess) {
  Terminal t(e2e::WithArgs({"/N"}));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  t.Keys({"g"});
  ASSERT_TRUE(t.WaitFor("HANGMAN", 5)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("TOPIC: ", 2)) << t.Screen();
  EXPECT_NE(t.Screen().find("Enter - Solve And Go To Next Puzzle"), std::string::npos);
  t.Keys({"e"});
  // The guessed letter stands in its box on the letter board.
  ASSERT_TRUE(t.WaitFor("│E│", 5)) << t.Screen();
  t.Keys({"Enter"});  // give up: the answer shows, no message
  t.Settle();
  EXPECT_EQ(t.Screen().find("Winner"), std::string::npos);
  t.Keys({"Escape"});
  t.Settle();
  EXPECT_EQ(t.Screen().find("HANGMAN"), std::string::npos) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
}
