// The two finder pop-ups (area codes, time zones) over the main screen: run
// over scripted keys and left on the screen to be looked at, and the ways
// out they share.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "accessories/screens.h"
#include "codes/scan_codes.h"
#include "fakes/desk_fixture.h"
#include "toolkit/console_services.h"

class FinderFixture : public DeskFixture {
 protected:
  using Finder = Next (*)(Desk&);
  // `top` and `left`: the screen cell of the window's first interior cell.
  FinderFixture(Finder finder, int top, int left) : finder_(finder), top_(top), left_(left) {}

  void SetUp() override {
    SetUpScreen();
    console.patience = 3;
  }

  // Runs the finder over the scripted keys and leaves it on the screen.
  void RunAndStay() { EXPECT_THROW(finder_(*desk), std::runtime_error); }

  // A window row as shown, `width` characters from `col`.
  std::string Shown(int row, int col, int width) {
    return console.Text(row + top_ - 1, col + left_ - 1, width);
  }
  std::uint8_t ShownAttr(int row, int col) {
    return console.AttrAt(row + top_ - 1, col + left_ - 1);
  }

  // The list area (window rows 11-23) as "text|code" per row, the text's
  // trailing blanks cut, rows with neither as "", trailing ones dropped.
  std::vector<std::string> Listed(int textCol, int textWidth, int codeCol, int codeWidth) {
    std::vector<std::string> rows;
    for (int r = 11; r <= 23; ++r) {
      std::string text = Shown(r, textCol, textWidth);
      std::string code = Shown(r, codeCol, codeWidth);
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text.empty() && code == std::string(codeWidth, ' ') ? "" : text + "|" + code);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  // Escape after the scripted keys ends in the command loop, the window
  // hidden and the main screen as it was.
  void ExpectEscapeLeavesTheMainScreen() {
    const std::vector<Cell> before = console.display;
    console.Press(key::kEsc);
    EXPECT_TRUE(finder_(*desk).Is(Next::Kind::kCommandLoop));
    EXPECT_TRUE(desk->wm.IsHidden(1));
    EXPECT_TRUE(console.display == before);
  }

  // Without a viewer the help answers F1 with a notice, which the finder
  // ends in, the topic being `topic`.
  void ExpectF1AsksForHelpOn(const std::string& topic) {
    console.PressExtended(scan::kF1);
    EXPECT_TRUE(finder_(*desk).Is(Next::Kind::kNotice));
    EXPECT_EQ(desk->help.helpTopic, topic);
  }

  // F1 in the middle of a search runs the viewer on `topic`, and the search
  // goes on where it was: "NE_" at window row `row`, column `col`.
  void ExpectHelpComesBack(const std::string& topic, int row, int col) {
    interpreter.programs["less"] = "/usr/bin/less";
    WriteFile("README.DOC", topic + "\n");
    console.Type("N");
    console.PressExtended(scan::kF1);
    console.Type("E");
    console.Press(key::kEsc);
    EXPECT_TRUE(finder_(*desk).Is(Next::Kind::kCommandLoop));
    ASSERT_EQ(interpreter.runs.size(), 1u);
    EXPECT_EQ(interpreter.runs[0].front(), "/usr/bin/less");
    EXPECT_EQ(interpreter.runs[0][1], "+/" + topic);
    std::string text;
    for (int c = col; c < col + 3; ++c)
      text += static_cast<char>(desk->wm.BufferCell(1, row, c).ch);
    EXPECT_EQ(text, "NE_");
  }

  Finder finder_;
  int top_, left_;
};
