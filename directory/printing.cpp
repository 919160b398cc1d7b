// The P key: the whole directory on the printer, 50 entries to a page.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/printer_wait.h"
#include "desk/reason_lines.h"
#include "desk/viewer.h"
#include "directory/main_list.h"
#include "directory/screens.h"
#include "stored/directory.h"

namespace {

constexpr int kEntriesPerPage = 50;
constexpr int kWidth = 75;  // the pop-up's
constexpr int kLineWidth = 78;
constexpr const char* kHelpTopic = "P - Prin";
constexpr const char* kPrompt =
    "   Press 'Enter' To Print The Phone Directory, Or Press 'Escape' To Exit.  ";
constexpr const char* kPrinting = "Printing Phone Directory";
constexpr const char* kNotReady =
    " The Printer Is Not Ready! Press 'Escape' to Exit or 'Enter' to Try Again. ";
constexpr const char* kHeadingText =
    "         Name           Phone Number                      Notes";
constexpr const char* kLineEnd = "\r\n";

// The lone carriage return brings the head back without feeding paper, so
// the hyphens underline the heading by overprinting it.
std::string Heading() {
  return std::string("\f") + kHeadingText + "\r" + std::string(kLineWidth, '-') + kLineEnd;
}

// A column's text followed by a blank and hyphens up to the column's end.
std::string Filled(std::string_view text, std::size_t width) {
  return (TrimRight(text) + " " + std::string(width, '-')).substr(0, width);
}

std::string EntryLine(const DirectoryEntry& entry) {
  // The columns as wide as the list's.
  const auto name = static_cast<std::size_t>(kNameColumn.width);
  const auto number = static_cast<std::size_t>(kNumberColumn.width);
  return Filled(entry.Name(), name) + " " + Filled(entry.Number().substr(0, number), number) + " " +
         entry.Notes() + kLineEnd;
}

// One listing on the printer. A line that fails closes the printer, so the
// next line opens it again: a command printer that died gets a fresh start
// when the user tries again.
class Listing {
 public:
  explicit Listing(Printer& printer) : printer_(printer) {}
  ~Listing() {
    if (open_) printer_.Close();
  }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  bool Send(const std::string& line) {
    if (!open_) open_ = printer_.Open();
    if (!open_) return false;
    if (printer_.Write(line)) return true;
    Finish();
    return false;
  }
  bool Finish() {
    if (!open_) return false;
    open_ = false;
    return printer_.Close();
  }

 private:
  Printer& printer_;
  bool open_ = false;
};

// The one-line window shows one message at a time.
void ShowMessage(Desk& desk, int column, int colour, std::string_view message) {
  desk.wm.WClear(kPopup);
  PrintAt(desk, kPopup, 1, column, colour, kBlack, message);
  desk.wm.WRefresh();
}

void ShowPrinting(Desk& desk) {
  ShowMessage(desk, 23, kBlinkingWhite, kPrinting);
}

// What the user chose at a prompt: go on, leave, or where help sent them.
struct Choice {
  bool goOn = false;
  std::optional<Next> next;
};

// Polls until Enter or Esc. F1 asks for help and then counts as any other
// key of this screen.
Choice WaitForEnterOrEsc(Desk& desk) {
  for (;;) {
    KeyCode key = PollKey(desk);
    HelpAnswer help = AnswerHelp(desk, kHelpTopic);
    if (help.next) return {false, help.next};
    if (key.size() != 1) continue;
    if (key[0] == key::kEsc) return {false, std::nullopt};
    if (key[0] == key::kEnter) return {true, std::nullopt};
  }
}

// The not-ready pop-up, with the reason on a second row where the printer
// knows it. Going on puts the printing message back.
Choice PrinterNotReady(Desk& desk) {
  const std::vector<std::string> why =
      ReasonLines("", desk.services.printer.Failure(), kWidth - 4, 1);
  desk.wm.WResize(kPopup, 1 + static_cast<int>(why.size()), kWidth);
  ShowMessage(desk, 1, kLightRed, kNotReady);
  for (const std::string& line : why) PrintStoredAt(desk, kPopup, 2, 3, kLightGrey, kBlack, line);
  desk.wm.WRefresh();
  Choice choice = WaitForEnterOrEsc(desk);
  desk.wm.WResize(kPopup, 1, kWidth);
  if (choice.goOn) ShowPrinting(desk);
  return choice;
}

Next Leave(Desk& desk, const Choice& choice) {
  if (choice.next) return *choice.next;
  ClosePopups(desk);
  return Next::CommandLoop();
}

// After a line the printer did not take: printing is given up when the
// user pressed Esc while the printer kept the desk waiting, else the
// not-ready prompt asks.
std::optional<Next> AfterFailure(Desk& desk, const PrinterWait& wait) {
  if (wait.GivenUp()) return Leave(desk, {});
  if (Choice c = PrinterNotReady(desk); !c.goOn) return Leave(desk, c);
  return std::nullopt;
}

// Sends the listing; a failed line is not sent again, printing goes on
// with the next entry. A page heading that failed is tried again after the
// next entry's line, because the page count then still stands at 50 or more.
Next SendListing(Desk& desk) {
  PrinterWait wait(desk);
  Listing listing(desk.services.printer);
  if (!listing.Send(Heading())) {
    if (std::optional<Next> left = AfterFailure(desk, wait)) return *left;
  }
  int linesOnPage = 0;
  for (int i = 1; i <= desk.table.count; ++i) {
    ++linesOnPage;
    bool sent = listing.Send(EntryLine(desk.table.Entry(i)));
    if (sent && linesOnPage >= kEntriesPerPage) {
      sent = listing.Send(Heading());
      if (sent) linesOnPage = 0;
    }
    if (!sent) {
      if (std::optional<Next> left = AfterFailure(desk, wait)) return *left;
    }
  }
  // The closing form feed, and the close that tells whether the printer
  // took the whole listing (a print command reports only when it ends).
  if (!listing.Send(std::string("\f") + kLineEnd) || !listing.Finish()) {
    if (std::optional<Next> left = AfterFailure(desk, wait)) return *left;
  }
  return Leave(desk, {});
}

}  // namespace

Next PrintDirectory(Desk& desk) {
  OpenPopup(desk, kPopup, 8, 3, 1, kWidth, kLightRed, kWhite);
  desk.wm.WPrint(kPopup, kPrompt);
  desk.wm.WRefresh();
  Choice start = WaitForEnterOrEsc(desk);
  if (!start.goOn) return start.next ? *start.next : ReturnToMain(desk);
  ShowPrinting(desk);
  return SendListing(desk);
}
