#include "program/leaving.h"

#include <optional>
#include <string>

#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/desk_files.h"
#include "desk/popups.h"
#include "desk/viewer.h"

namespace {

constexpr WindowHandle kWindow = 1;
constexpr int kWidth = 75;
constexpr const char* kHelpTopic = "\xB3Moving";
constexpr const char* kCouldNotSave = "The Changes To The Directory Could Not Be Saved!";
constexpr const char* kChoices =
    "Press 'Enter' To Try Again, 'Escape' To Go Back, Or 'Q' To Quit Anyway.";

enum class Choice { kTryAgain, kGoBack, kQuit };

// `text` in the middle of a row of the window.
void PrintCentred(Desk& desk, int row, int colour, std::string_view text, bool stored = false) {
  const int column = (kWidth - static_cast<int>(text.size())) / 2 + 1;
  if (stored) {
    PrintStoredAt(desk, kWindow, row, column, colour, kBlack, text);
  } else {
    PrintAt(desk, kWindow, row, column, colour, kBlack, text);
  }
}

// The question, in the printer's pop-up: what failed, why, and the keys.
void ShowQuestion(Desk& desk, const std::string& reason) {
  OpenPopup(desk, kWindow, 8, 3, 3, kWidth, kLightRed, kWhite);
  PrintCentred(desk, 1, kLightRed, kCouldNotSave);
  // A file's name may hold any byte: each shows as its glyph.
  PrintCentred(desk, 2, kLightGrey, reason.substr(0, kWidth - 2), true);
  PrintCentred(desk, 3, kWhite, kChoices);
  desk.wm.WRefresh();
}

// The user's answer; a notice instead when help could not be shown.
std::optional<Choice> Ask(Desk& desk, const std::string& reason, std::optional<Next>& notice) {
  ShowQuestion(desk, reason);
  for (;;) {
    KeyCode pressed = PollKey(desk);
    HelpAnswer help = AnswerHelp(desk, kHelpTopic);
    if (help.next) {
      notice = help.next;
      return std::nullopt;
    }
    if (help.asked) continue;
    if (pressed.size() != 1) continue;
    switch (pressed[0]) {
      case key::kEnter:
        return Choice::kTryAgain;
      case key::kEsc:
        return Choice::kGoBack;
      case 'Q':
      case 'q':
        return Choice::kQuit;
      default:
        break;
    }
  }
}

}  // namespace

Next LeaveDesk(Desk& desk) {
  while (desk.files.directoryUnsaved) {
    const FileResult saved = SaveDirectoryNow(desk);
    if (saved) break;
    std::optional<Next> notice;
    const std::optional<Choice> choice = Ask(desk, saved.Reason(), notice);
    if (!choice) return *notice;
    if (*choice == Choice::kGoBack) return ReturnToMain(desk);
    if (*choice == Choice::kQuit) {
      // The user chose to leave the changes behind.
      desk.files.directoryUnsaved = false;
      break;
    }
  }
  return Next::Shutdown();
}
