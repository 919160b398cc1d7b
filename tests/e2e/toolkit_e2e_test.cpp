// The window manager's composing as a real terminal shows it: a framed
// pop-up's shadow darkens what lies beneath and leaves it readable, and a
// window without a cursor hides the terminal's.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_harness.h"

namespace {

struct ShownCell {
  std::string ch;  // one UTF-8 character
  int foreground;  // the SGR foreground code in effect, 0 for the default
};

// Row `row` (one-based) of the coloured screen, cell by cell.
std::vector<ShownCell> ColouredRow(const std::string& colours, int row) {
  std::istringstream in(colours);
  std::string line;
  for (int r = 1; r <= row; ++r) std::getline(in, line);
  std::vector<ShownCell> cells;
  int foreground = 0;
  static const std::regex kSgr("^\x1b\\[([0-9;]*)m");
  for (std::size_t i = 0; i < line.size();) {
    std::smatch m;
    std::string rest = line.substr(i);
    if (std::regex_search(rest, m, kSgr)) {
      std::istringstream codes(m[1].str());
      std::string code;
      if (m[1].str().empty()) foreground = 0;
      while (std::getline(codes, code, ';')) {
        int c = code.empty() ? 0 : std::stoi(code);
        if (c == 0 || c == 39) foreground = 0;
        if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97)) foreground = c;
      }
      i += m[0].length();
      continue;
    }
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(line[i]);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    cells.push_back({line.substr(i, length), foreground});
    i += length;
  }
  return cells;
}

TEST(ToolkitE2E, ShadowKeepsTheCharactersBeneathAndDarkensThem) {
  // Dark grey: the terminal's bright black, or bold black with eight colours.
  const std::pair<const char*, int> terminals[] = {{"tmux-256color", 90}, {"xterm", 30}};
  for (const auto& [term, darkGrey] : terminals) {
    SCOPED_TRACE(term);
    e2e::Options o = e2e::WithArgs({"/N"});
    o.env = {{"TERM", term}};
    e2e::Terminal t(o);
    ASSERT_TRUE(e2e::WaitForMainScreen(t, 20)) << t.Screen();
    const std::string mainRow10 = t.Row(10);
    t.Keys({"DC"});
    ASSERT_TRUE(t.WaitFor("Are You Sure You Want To Delete", 5)) << t.Screen();
    t.Settle();
    // The pop-up's frame spans columns 3-76 on rows 7-9; its shadow is column
    // 77 on rows 8-9 and row 10 from column 4 to 77.
    EXPECT_EQ(t.Row(10), mainRow10);
    const std::vector<ShownCell> row10 = ColouredRow(t.Colours(), 10);
    ASSERT_GE(row10.size(), 80u);
    // A blank shows no foreground, so the terminal may keep any there.
    for (int col = 4; col <= 77; ++col) {
      if (row10[col - 1].ch != " ") {
        EXPECT_EQ(row10[col - 1].foreground, darkGrey) << col;
      }
    }
    EXPECT_EQ(row10[22].ch, "│");  // the directory's column line, still readable
    EXPECT_NE(row10[2].foreground, darkGrey);
    EXPECT_NE(row10[77].foreground, darkGrey);
    for (int row : {8, 9}) {
      const std::vector<ShownCell> cells = ColouredRow(t.Colours(), row);
      ASSERT_GE(cells.size(), 80u);
      if (cells[76].ch != " ") {
        EXPECT_EQ(cells[76].foreground, darkGrey) << row;
      }
      EXPECT_NE(cells[77].foreground, darkGrey) << row;
    }
    EXPECT_EQ(t.Cursor().back(), '0');  // no window asked for a cursor
    t.Keys({"n"});
    t.Settle();
    EXPECT_EQ(t.Row(10), mainRow10);
    t.Keys({"Escape"});
    EXPECT_TRUE(t.WaitExit(10));
  }
}

}  // namespace
