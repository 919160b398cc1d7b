/*
 * Feeds bytes to a ModemLineReader and checks the lines it returns and the fake time it spends
 * waiting. Two tables then check the judgements made on modem text: whether a line shows that a
 * modem is there, and whether a set-up string makes it stay silent.
 */
#include "modem/modem_replies.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include "fakes/fakes.h"

namespace {

class LineReader : public ::testing::Test {
 protected:
  void Arrive(const std::string& bytes) {
    port.incoming.insert(port.incoming.end(), bytes.begin(), bytes.end());
  }
  FakeSerialPort port;
  FakeClock clock;
  volatile std::sig_atomic_t stop = 0;
  // Must follow the three members it is built from. It sees later changes to stop, which the
  // deadline test relies on.
  ModemLineReader reader{port, clock, stop};
};

TEST_F(LineReader, LinesEndAtCrOrLfAndBlankOnesAreSkipped) {
  Arrive("\r\nAT\r\r\nOK\r\n\n0\rCONN");
  EXPECT_EQ(reader.ReadLine(0), "AT");
  EXPECT_EQ(reader.ReadLine(0), "OK");
  EXPECT_EQ(reader.ReadLine(0), "0");
  // A line not ended yet is kept until its end comes.
  EXPECT_EQ(reader.ReadLine(0), std::nullopt);
  Arrive("ECT 2400\r\n");
  EXPECT_EQ(reader.ReadLine(0), "CONNECT 2400");
  EXPECT_EQ(clock.monotonic, 0);  // nothing was waited for
}

TEST_F(LineReader, WaitsUntilTheDeadlineAndNoLonger) {
  EXPECT_EQ(reader.ReadLine(250), std::nullopt);
  EXPECT_EQ(clock.monotonic, 250);
  // The argument is a point on the clock, not a duration: at 250, a deadline of 100 is over.
  EXPECT_EQ(reader.ReadLine(100), std::nullopt);  // already past
  EXPECT_EQ(clock.monotonic, 250);
  stop = 1;
  EXPECT_EQ(reader.ReadLine(10'000), std::nullopt);
  EXPECT_EQ(clock.monotonic, 250);
}

TEST_F(LineReader, AnEndlessLineKeepsItsStart) {
  Arrive(std::string(100'000, 'x') + "\r");
  std::optional<std::string> line = reader.ReadLine(0);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, std::string(ModemLineReader::kMaxLine, 'x'));
}

TEST(ModemReplies, WhatShowsAModemListening) {
  struct Case {
    const char* line;
    bool reply;
  };
  // An echoed command counts as much as a reply. OK must be the whole line, while ERROR may have
  // text around it.
  const Case cases[] = {
      {"OK", true},    {"ok", true},     {" OK ", true},      {"0", true},
      {"AT", true},    {"ATM1L3", true}, {"at&f", true},      {"NO CARRIER", false},
      {"OKAY", false}, {"3", false},     {"\xFF\xFE", false}, {"A", false},
      // A modem that lacks a command says so, and is there all the same.
      {"ERROR", true}, {"4", true},     {"error", true},     {"+CME ERROR: 3", true},
      {"ERROR --dial: no {number}", true},                   {"RING", false},
      {"+CME", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsModemReply(c.line), c.reply) << c.line;
}

TEST(ModemReplies, QuietModeFromTheSetUpString) {
  struct Case {
    const char* setup;
    bool quiet;
  };
  const Case cases[] = {
      {"", false},      {"ATQ1E0", true},   {"ate0q1", true},  {"AT&FQ1", true},
      {"ATQ0", false},  {"ATQ", false},     {"ATQ1Q0", false}, {"ATQ0Q1", true},
      {"AT&Q1", false}, {"AT\\Q1", false},  {"AT%Q1", false},  {"ATQ2", false},
      {"ATE0", false},  {"AT Q1 V0", true}, {"Q", false},      {"ATX4Q1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SetsQuietMode(c.setup), c.quiet) << c.setup;
}

}  // namespace
