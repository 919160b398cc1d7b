// Esc on the main screen while the directory holds changes a save could
// not write: the way out saves again, and asks before leaving them behind.
#include "program/leaving.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/desk_files.h"
#include "modem/modem_desk.h"
#include "platform/file_size_limit.h"
#include "program/command_loop.h"
#include "program/driver.h"

namespace {

const std::string kQuestion = "The Changes To The Directory Could Not Be Saved!";
const std::string kChoices =
    "Press 'Enter' To Try Again, 'Escape' To Go Back, Or 'Q' To Quit Anyway.";
const std::string kOld = "1\r\n" + std::string(89, 'o') + "\r\n";

class Leaving : public ModemDesk {
 protected:
  void SetUp() override {
    WriteFile("PHONELIS", kOld);
    for (int i = 0; i < 60; ++i) AddEntry("Person " + std::to_string(i), "555-0100", "");
  }
  // The table's change meets a disk without room for it.
  void FailASave() {
    FileSizeLimit full(1024);
    Next next = SaveDirectory(*desk);
    ASSERT_TRUE(next.Is(Next::Kind::kNotice));
    EXPECT_EQ(next.detail, "PHONELIS: File too large");
    ASSERT_TRUE(desk->files.directoryUnsaved);
  }
  // Esc on the main screen, then whatever it leads to with `keys` queued.
  Next Escape(const std::string& keys = "") {
    screen.Press(key::kEsc);
    Next next = CommandLoop(*desk);
    screen.Type(keys);
    return Dispatch(*desk, next);
  }
  int TimesAsked() const {
    int asked = 0;
    bool showing = false;
    for (const auto& frame : screen.frames) {
      const bool shown = frame[7].find(kQuestion) != std::string::npos;
      asked += shown && !showing;
      showing = shown;
    }
    return asked;
  }
};

TEST_F(Leaving, EscWithNothingUnsavedLeavesAtOnce) {
  screen.Press(key::kEsc);
  EXPECT_TRUE(CommandLoop(*desk).Is(Next::Kind::kShutdown));
  EXPECT_EQ(ReadFile("PHONELIS"), kOld);
}

TEST_F(Leaving, TheWayOutSavesAgainFirst) {
  FailASave();
  EXPECT_TRUE(Escape().Is(Next::Kind::kShutdown));
  EXPECT_EQ(ReadFile("PHONELIS"), FormatDirectory(desk->table));
  EXPECT_FALSE(desk->files.directoryUnsaved);
  EXPECT_EQ(TimesAsked(), 0);
}

TEST_F(Leaving, WhenTheSaveFailsAgainItAsks) {
  FailASave();
  FileSizeLimit full(1024);
  // The question waits for its answer (the fake keyboard runs dry).
  screen.patience = 5;
  EXPECT_THROW(Escape(), std::runtime_error);
  EXPECT_EQ(screen.Text(8, 16, 48), kQuestion);
  EXPECT_EQ(screen.AttrAt(8, 16), 0x0C);  // light red, as the printer's not-ready
  EXPECT_EQ(screen.Text(9, 28, 24), "PHONELIS: File too large");
  EXPECT_EQ(screen.Text(10, 5, 71), kChoices);
  EXPECT_EQ(screen.At(7, 2).ch, 0xC9);  // in a pop-up's double frame
  EXPECT_EQ(screen.AttrAt(7, 2), 0x0C);

  // Enter tries again (and fails again); Esc goes back with the changes.
  screen.frames.clear();
  ASSERT_TRUE(Escape("\r\x1b").Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(TimesAsked(), 2);
  EXPECT_TRUE(desk->wm.IsHidden(1));
  EXPECT_TRUE(desk->files.directoryUnsaved);
  EXPECT_EQ(ReadFile("PHONELIS"), kOld);

  // Keys that answer nothing are passed over; Q leaves without the changes.
  ASSERT_TRUE(Escape("xq").Is(Next::Kind::kShutdown));
  EXPECT_FALSE(desk->files.directoryUnsaved);
  Shutdown(*desk);
  EXPECT_EQ(ReadFile("PHONELIS"), kOld);
  EXPECT_TRUE(desk->shutdownProblems.empty()) << "the user chose to leave them";
}

// A way out that cannot ask (a signal, the terminal gone) saves once more
// and, failing, says so once the terminal is back.
TEST_F(Leaving, AWayOutThatCannotAskStillSaves) {
  FailASave();
  {
    FileSizeLimit full(1024);
    Shutdown(*desk);
  }
  ASSERT_EQ(desk->shutdownProblems.size(), 1u);
  EXPECT_EQ(desk->shutdownProblems[0], "the changes to the directory are lost: " +
                                           (dir / "PHONELIS").string() + ": File too large");
  EXPECT_EQ(ReadFile("PHONELIS"), kOld);

  desk->shutdownProblems.clear();
  Shutdown(*desk);
  EXPECT_EQ(ReadFile("PHONELIS"), FormatDirectory(desk->table));
  EXPECT_TRUE(desk->shutdownProblems.empty());
}

}  // namespace
