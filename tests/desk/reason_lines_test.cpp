/*
 * Checks how a file name and an error reason become a few lines of limited width, and how one
 * "name: reason" text is taken apart again. The first test runs a table of names, reasons and
 * limits through ReasonLines; the second gives SplitReason texts with two colons, one and none.
 */
#include "desk/reason_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ReasonLines, BreakBetweenWordsAndKeepTheNameFirst) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* name;
    const char* reason;
    // The width covers the name and its colon too: "DIALLOG.LOG: No space left on" is 29 columns,
    // and " device" would make 36, past 33. Words left over after maxLines are dropped without a
    // mark.
    int width, maxLines;
    Lines lines;
  } cases[] = {
      // The disk-error notice's 33 columns.
      {"DIALLOG.LOG", "No space left on device", 33, 2, {"DIALLOG.LOG: No space left on", "device"}},
      {"PHONELIS", "cut short or no count line", 33, 2, {"PHONELIS: cut short or no count", "line"}},
      {"PHONELIS", "cut short or no count line", 33, 1, {"PHONELIS: cut short or no count"}},
      {"CONFDAT.DAT", "File too large", 33, 2, {"CONFDAT.DAT: File too large"}},
      // A long name keeps its end, and the line has room for a word.
      {"/home/someone/a/very/long/folder/PHONELIS", "Permission denied", 33, 1,
       {"...ng/folder/PHONELIS: Permission"}},
      {"/home/someone/a/very/long/folder/PHONELIS", "Permission denied", 33, 2,
       {"...e/a/very/long/folder/PHONELIS:", "Permission denied"}},
      // A remark in parentheses shows whole or not at all.
      {"/dev/ttyUSB0", "Permission denied (is the user in the dialout group?)", 42, 1,
       {"/dev/ttyUSB0: Permission denied"}},
      {"/dev/ttyUSB0", "Permission denied (is the user in the dialout group?)", 70, 1,
       {"/dev/ttyUSB0: Permission denied (is the user in the dialout group?)"}},
      // No name: the reason's words alone.
      {"", "not found: rdk14-softmodem", 41, 1, {"not found: rdk14-softmodem"}},
      {"", "", 41, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.reason + " in " + std::to_string(c.width));
    const Lines lines = ReasonLines(c.name, c.reason, c.width, c.maxLines);
    EXPECT_EQ(lines, c.lines);
    // The table's texts are plain ASCII, so size() in bytes equals the columns used.
    for (const std::string& line : lines) EXPECT_LE(static_cast<int>(line.size()), c.width);
  }
}

// A name may itself hold ": ", so the last one divides; without a colon the whole text is the
// reason.
TEST(ReasonLines, SplitAtTheLastColon) {
  EXPECT_EQ(SplitReason("PHONELIS: No space left on device").name, "PHONELIS");
  EXPECT_EQ(SplitReason("a: b.txt: File too large").name, "a: b.txt");
  EXPECT_EQ(SplitReason("a: b.txt: File too large").reason, "File too large");
  EXPECT_EQ(SplitReason("no colon").name, "");
  EXPECT_EQ(SplitReason("no colon").reason, "no colon");
}
