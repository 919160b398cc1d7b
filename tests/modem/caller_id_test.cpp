#include "modem/caller_id.h"

#include <gtest/gtest.h>

#include <string>

#include "stored/directory.h"

namespace {
using Kind = CallerIdReport::Kind;

TEST(CallerIdLines, EachFormSaysWhatItSays) {
  struct Case {
    const char* line;
    CallerIdReport report;
  };
  const Case cases[] = {
      // A Hayes voice modem between the first and second RING.
      {"RING", {Kind::kRing, ""}},
      {"  ring ", {Kind::kRing, ""}},
      {"2", {Kind::kRing, ""}},  // RING as a numeric result code
      {"DATE = 0104", {Kind::kNone, ""}},
      {"TIME = 0612", {Kind::kNone, ""}},
      {"NMBR = 5550101", {Kind::kNumber, "5550101"}},
      {"nmbr=+1 555 0101", {Kind::kNumber, "+1 555 0101"}},
      {"NMBR = P", {Kind::kPrivate, ""}},
      {"NMBR = O", {Kind::kOutOfArea, ""}},
      {"NMBR = ", {Kind::kPrivate, ""}},
      {"NAME = DOE JOHN", {Kind::kName, "DOE JOHN"}},
      {"NAME = ", {Kind::kNone, ""}},
      {"MESG = 060342424231", {Kind::kNone, ""}},
      // A GSM modem or a phone with AT+CLIP=1.
      {"+CLIP: \"+15550101\",145,,,,0", {Kind::kNumber, "+15550101"}},
      {"+CLIP: \"5550101\",129", {Kind::kNumber, "5550101"}},
      {"+CLIP: \"5550101\",129,\"\",,\"Doe, John\",0", {Kind::kNumber, "5550101"}},
      {"+CLIP: \"\",128,,,,1", {Kind::kPrivate, ""}},
      {"+CLIP: \"\",128,,,,2", {Kind::kOutOfArea, ""}},
      {"+CLIP: \"\",128", {Kind::kPrivate, ""}},
      {"+CRING: VOICE", {Kind::kRing, ""}},
      {"+cring: FAX", {Kind::kRing, ""}},
      // What is no news of a call.
      {"OK", {Kind::kNone, ""}},
      {"AT+CLIP=1", {Kind::kNone, ""}},
      {"NO CARRIER", {Kind::kNone, ""}},
      {"RINGING", {Kind::kNone, ""}},
      {"FOO = 1", {Kind::kNone, ""}},
      {"", {Kind::kNone, ""}},
      {"+CLIP:", {Kind::kPrivate, ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadCallerIdLine(c.line), c.report) << c.line;
  }
}

TEST(CallerIdNumbers, NumbersMatchAsAPhoneMatchesThem) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"+1 555 0101", "5550101", true},
      {"(555) 0101", "+15550101", true},
      {"1-555-0101", "555 0101", true},
      {"+49 30 1234567", "030 1234567", true},   // the trunk 0 in place of the country code
      {"0049 30 1234567", "030/1234567", true},  // 00 for the +
      {"011 44 20 7946 0018", "+44 20 7946 0018", true},
      {"X555-0101", "5550101", true},     // X: dialled without the prefix
      {"9,555-0101", "5550101", true},    // an outside line's prefix before a pause
      {"555-0101,,22", "5550101", true},  // an extension after pauses
      {"555-0101 x22", "5550101", true},
      {"555-0101;ext=22", "5550101", true},
      {"*67 555 0101", "5550101", true},
      {"555-0101", "555-0102", false},
      {"0101", "5550101", false},  // too short an end to tell callers apart
      {"0101", "0101", true},
      {"", "", false},
      {"   ", "5550101", false},
      {"+1 555 0101", "+44 555 0101", false},  // a different end of eight digits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SamePhone(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SamePhone(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(CallerIdNumbers, TheFirstEntryWithTheNumberIsTheCaller) {
  DirectoryTable table;
  table.count = 3;
  table.Entry(1).SetName("Office");
  table.Entry(1).SetNumber("9,(555) 0199");
  table.Entry(2).SetName("Doe John");
  table.Entry(2).SetNumber("1-555-0101");
  table.Entry(3).SetName("Doe Jane");
  table.Entry(3).SetNumber("555 0101");
  EXPECT_EQ(FindCaller(table, "+15550101"), 2);
  EXPECT_EQ(FindCaller(table, "5550199"), 1);
  EXPECT_EQ(FindCaller(table, "5550102"), std::nullopt);
  EXPECT_EQ(FindCaller(table, ""), std::nullopt);
}
}  // namespace
