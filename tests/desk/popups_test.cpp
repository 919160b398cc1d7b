#include "desk/popups.h"

#include <gtest/gtest.h>

#include "codes/scan_codes.h"
#include "fakes/desk_fixture.h"

namespace {
class Popups : public DeskFixture {
 protected:
  void SetUp() override { SetUpScreen(); }
};
}  // namespace

TEST_F(Popups, FramedPopupHasAShadowThatKeepsWhatIsUnder) {
  OpenPopup(*desk, 1, 5, 20, 3, 20, 14, 15);
  desk->wm.WPrint(1, "Hello");
  desk->wm.WRefresh();
  EXPECT_EQ(console.Text(5, 20, 5), "Hello");
  EXPECT_EQ(console.AttrAt(5, 20), 0x0F);
  EXPECT_EQ(console.At(4, 19).ch, 0xC9);   // double-line corner
  EXPECT_EQ(console.AttrAt(4, 19), 0x0E);  // frame colour on black
  // The shadow: column right + 2 and row bottom + 2, dark grey, characters kept.
  EXPECT_EQ(console.AttrAt(6, 41), 0x08);
  EXPECT_EQ(console.At(6, 41).ch, 0xB3);  // the list's column line shows through
  EXPECT_EQ(console.AttrAt(9, 22), 0x08);
}

TEST_F(Popups, FrameColourZeroGivesABareWindow) {
  OpenPopup(*desk, 1, 4, 20, 3, 20, 0, 15);
  desk->wm.WRefresh();
  EXPECT_EQ(console.At(3, 19).ch, 0xC4);  // still the main screen's line
  EXPECT_NE(console.AttrAt(5, 41), 0x08);
}

TEST_F(Popups, MovePopupKeepsWithinItsBounds) {
  OpenPopup(*desk, 1, 5, 10, 3, 20, 14, 15);
  desk->popup.movableBounds = {10, 12, 4, 6};
  MovePopup(*desk, scan::kLeft);  // already at the smallest column
  EXPECT_EQ(desk->popup.placement.column, 10);
  MovePopup(*desk, scan::kRight);
  MovePopup(*desk, scan::kUp);
  EXPECT_EQ(desk->popup.placement.column, 11);
  EXPECT_EQ(desk->popup.placement.row, 4);
  MovePopup(*desk, scan::kF5);  // not an arrow: stays where it is
  int top = 0, left = 0;
  desk->wm.WGetPosition(1, top, left);
  EXPECT_EQ(top, 4);
  EXPECT_EQ(left, 11);
}

TEST_F(Popups, NoticeShowsForItsTimeAndEndsInTheCommandLoop) {
  int64_t before = clock.sleptMs;
  Next next = ShowNotice(*desk, kDiskErrorNotice);
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  EXPECT_GE(clock.sleptMs - before, 3001);
  EXPECT_TRUE(desk->wm.IsHidden(1));
  int rows = 0, cols = 0;
  desk->wm.WGetVisibleSize(1, rows, cols);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 34);
  EXPECT_EQ(desk->wm.BufferCell(1, 1, 1).ch, ' ');
  EXPECT_EQ(desk->wm.BufferCell(1, 1, 3).ch, 'T');
}

// The reason under the disk-error notice: the file, then the words that
// fit, the rest on a second line; none is cut in the middle.
TEST_F(Popups, DiskErrorReasonBreaksBetweenWords) {
  ShowNoticeOnly(*desk, kDiskErrorNotice, "PHONELIS: cut short or no count line");
  int rows = 0, cols = 0;
  desk->wm.WGetVisibleSize(1, rows, cols);
  EXPECT_EQ(rows, 3);
  auto row = [&](int r) {
    std::string text;
    for (int c = 2; c <= 34; ++c) text += static_cast<char>(desk->wm.BufferCell(1, r, c).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(row(2), "PHONELIS: cut short or no count");
  EXPECT_EQ(row(3), "line");
}

TEST_F(Popups, PollKeyHelpAndEndOfCall) {
  console.PressExtended(scan::kF1);
  console.Type("x");
  console.PressExtended(scan::kF10);
  EXPECT_EQ(PollKey(*desk), ExtendedKey(scan::kF1));
  EXPECT_TRUE(desk->help.helpRequest);
  EXPECT_EQ(PollKey(*desk), "x");
  EXPECT_FALSE(desk->help.helpRequest);
  desk->call.callActive = true;
  EXPECT_EQ(PollKey(*desk), ExtendedKey(scan::kF10));
  EXPECT_FALSE(desk->call.callActive);
  EXPECT_EQ(PollKey(*desk), "");
}

TEST_F(Popups, ReturnToMainLeavesTheListAsItWas) {
  std::vector<Cell> before = console.display;
  OpenPopup(*desk, 2, 5, 10, 3, 20, 14, 15);
  desk->wm.WRefresh();
  EXPECT_TRUE(ReturnToMain(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(console.display, before);
}
