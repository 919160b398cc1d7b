/*
 * Checks padding or cutting to a width, and trimming that spares inner and leading blanks.
 */
#include "codes/blanks.h"

#include <gtest/gtest.h>

TEST(Blanks, PadCutAndTrimRight) {
  EXPECT_EQ(PadCut("abc", 5), "abc  ");
  EXPECT_EQ(PadCut("abcdef", 4), "abcd");
  EXPECT_EQ(PadCut("", 2), "  ");
  EXPECT_EQ(TrimRight("ab c  "), "ab c");
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(TrimRight(" a"), " a");
}
