// What a softphone agent says of an incoming call, and what the desk is
// told of it.
#include "softmodem/incoming_calls.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using Kind = AgentNews::Kind;

// Only the caller's user part can become a number: "+1-555-0101" loses its dashes but keeps the
// plus, and "alice" gives none. Each control or non-ASCII byte in a name becomes one "?", so a
// line break in it cannot forge a RING line in the report. An established call counts as over too,
// as it no longer rings.
TEST(IncomingCalls, TheAgentsLinesSayWhoCallsAndWhenItIsOver) {
  struct Case {
    const char* line;
    Kind kind;
    const char* number;
    const char* name;
  };
  const Case cases[] = {
      {"sip:desk@127.0.0.1:5060: Incoming call from: Doe John sip:5550101@127.0.0.1:5062 - "
       "(press 'a' to accept)",
       Kind::kIncoming, "5550101", "Doe John"},
      {"sip:desk@h: Incoming call from:  <sip:+1-555-0101@h;user=phone> - (press 'a' to accept)",
       Kind::kIncoming, "+15550101", ""},
      {"sip:desk@h: Incoming call from: Alice sip:alice@example.com - (press 'a' to accept)",
       Kind::kIncoming, "", "Alice"},
      {"sip:desk@h: Incoming call from: M\xC3\xBCller\r\nRING sip:12@h - (press 'a')",
       Kind::kIncoming, "12", "M??ller??RING"},
      {"sip:desk@h: Incoming call from: tel:5550101", Kind::kIncoming, "5550101", ""},
      {"sip:5550101@127.0.0.1:5062: session closed: Connection reset by peer", Kind::kOver, "", ""},
      {"sip:desk@h: Call established: sip:5550101@h", Kind::kOver, "", ""},
      {"baresip is ready.", Kind::kNone, "", ""},
      {"", Kind::kNone, "", ""},
  };
  for (const Case& c : cases) {
    const AgentNews news = ReadAgentLine(c.line);
    EXPECT_EQ(news.kind, c.kind) << c.line;
    EXPECT_EQ(news.caller.number, c.number) << c.line;
    EXPECT_EQ(news.caller.name, c.name) << c.line;
  }
}

TEST(IncomingCalls, TheReportIsAHayesModemsCallerId) {
  std::tm at{};
  // std::tm counts months from 0, so this is January, the 01 in "0104".
  at.tm_mon = 0;
  at.tm_mday = 4;
  at.tm_hour = 6;
  at.tm_min = 12;
  EXPECT_EQ(CallerIdReport({"5550101", "Doe John"}, at),
            "\r\nRING\r\n\r\nDATE = 0104\r\nTIME = 0612\r\nNMBR = 5550101\r\nNAME = Doe John\r\n");
  // A missing number is reported as O, while a missing name drops its whole line.
  EXPECT_EQ(CallerIdReport({"", "Alice"}, at),
            "\r\nRING\r\n\r\nDATE = 0104\r\nTIME = 0612\r\nNMBR = O\r\nNAME = Alice\r\n");
  EXPECT_EQ(CallerIdReport({"12", ""}, at),
            "\r\nRING\r\n\r\nDATE = 0104\r\nTIME = 0612\r\nNMBR = 12\r\n");
}

TEST(IncomingCalls, ACallRingsEveryFiveSecondsUntilItIsOverOrHasRungTooLong) {
  // Times are passed in, so no test has to wait. The call comes at 1000, so rings fall due at 6000
  // and 11000; at 7000 that leaves 4000.
  IncomingCalls calls;
  EXPECT_EQ(calls.MsToNextRing(0), -1);
  EXPECT_NE(calls.TakeLine("x: Incoming call from: sip:1@h - (press 'a')", 1000), "");
  EXPECT_EQ(calls.MsToNextRing(1000), 5000);
  EXPECT_EQ(calls.TakeRing(5999), "");
  EXPECT_EQ(calls.TakeRing(6000), "\r\nRING\r\n");
  EXPECT_EQ(calls.MsToNextRing(7000), 4000);
  EXPECT_EQ(calls.TakeLine("sip:1@h: session closed: Bye", 8000), "");
  EXPECT_EQ(calls.TakeRing(11000), "");
  EXPECT_EQ(calls.MsToNextRing(11000), -1);

  calls.TakeLine("x: Incoming call from: sip:1@h", 0);
  std::string rings;
  // Runs to twice the limit to show that the ringing does not start again.
  for (std::int64_t t = 0; t <= 2 * IncomingCalls::kLongestRingMs; t += 1000)
    rings += calls.TakeRing(t);
  // Each ring is 8 bytes. The first is part of the report TakeLine returned, hence the minus 1: a
  // limit of 30000 would leave the five from 5000 to 25000.
  EXPECT_EQ(rings.size(), 8 * (IncomingCalls::kLongestRingMs / IncomingCalls::kRingEveryMs - 1));
}
}  // namespace
