#include "platform/linux/terminal_console.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/linux/ambiguous_width.h"
#include "platform/linux/terminal_capabilities.h"
#include "platform/linux/terminal_locale.h"
#include "platform/linux/terminal_resize.h"
#include "platform/linux/terminal_restore.h"
#include "platform/linux/terminal_type.h"
#include "platform/linux/terminfo.h"

namespace {

int PositiveSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return 0;
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  return (end != value && *end == '\0' && n > 0 && n < 10000) ? static_cast<int>(n) : 0;
}

// Raw, no echo, no translation of CR and NL: keys come as typed, Ctrl-C,
// Ctrl-S and Ctrl-V among them, and a line feed only moves the cursor down.
termios DeskModes(termios modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// How long a terminal asked to grow gets to do it: a window manager takes
// a few frames.
constexpr int kGrowWaitMs = 500;

void StopConsole(void* console) {
  static_cast<TerminalConsole*>(console)->Stop();
}
}  // namespace

TerminalConsole::TerminalConsole() : TerminalConsole(stdin, stdout) {}

TerminalConsole::TerminalConsole(std::FILE* in, std::FILE* out)
    : in_(in), out_(out), screen_(fileno(out)), input_(in) {}

TerminalConsole::~TerminalConsole() {
  Stop();
}

std::string TerminalConsole::TerminalTypeNotice() const {
  return standIn_.empty() ? std::string() : StandInNotice(standIn_);
}

std::string TerminalConsole::SizeError(int rows, int columns) {
  if (rows >= kRows && columns >= kColumns) return {};
  return "rdk14: the terminal must be at least 80 columns by 25 rows (it is " +
         std::to_string(columns) + "x" + std::to_string(rows) + ")";
}

std::string TerminalConsole::TooSmallLine(int rows, int columns) {
  const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
  std::string line = "The terminal must be at least 80 columns by 25 rows (it is " + size + ")";
  if (static_cast<int>(line.size()) > columns) line = "At least 80x25, please (it is " + size + ")";
  return line.substr(0, static_cast<std::size_t>(std::max(0, columns)));
}

bool TerminalConsole::CheckTerminal(std::string& error) {
  if (!isatty(fileno(in_)) || !isatty(fileno(out_))) {
    error = "rdk14: standard input and output must be a terminal";
    return false;
  }
  winsize size{};
  int rows = 0, columns = 0;
  const bool told =
      ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_row != 0 && size.ws_col != 0;
  if (told) rows = size.ws_row, columns = size.ws_col;
  // The usual emulator starts at 24 rows: asked to grow, it may.
  if (told && !SizeError(rows, columns).empty())
    terminal_resize::AskToGrow(fileno(out_), rows, columns, kGrowWaitMs);
  // Serial lines and some emulators report no size: then the settings tell.
  if (rows == 0 || columns == 0)
    rows = PositiveSetting("LINES"), columns = PositiveSetting("COLUMNS");
  if (rows != 0 && columns != 0) error = SizeError(rows, columns);
  // Otherwise the size is asked again of terminfo once ncurses runs.
  if (!error.empty()) return false;
  standIn_ = StandInTerminalType(fileno(out_));
  error = TerminalTypeError(fileno(out_), standIn_);
  return error.empty();
}

bool TerminalConsole::Start(std::string& error) {
  if (started_) return true;
  error.clear();
  if (!CheckTerminal(error)) return false;
  terminal_locale::SetFromSettings();
  const bool utf8 = terminal_locale::Utf8();
  sigaction(SIGTSTP, nullptr, &stopsBefore_);
  sigaction(SIGWINCH, nullptr, &windowChangesBefore_);
  if (!TakeTerminal(error)) return false;
  TerminalCapabilities caps = TerminalCapabilities::FromDescription();
  // Keys typed while the terminal was asked are the desk's first.
  std::string early;
  if (utf8) {
    const std::string repeatOnce =
        caps.rep.empty() ? "" : terminfo::WithParameters(caps.rep, 'A', 2).substr(1);
    const ambiguous_width::Answers answers = ambiguous_width::AskTerminal(
        fileno(in_), fileno(out_), terminfo::String("u7"), caps.el, repeatOnce, early);
    caps.ambiguousWide = answers.ambiguousWide;
    caps.repeatsMultibyte = answers.repeatsMultibyte;
  }
  input_.Begin();
  input_.Feed(early);
  const bool colour = has_colors() && std::getenv("NO_COLOR") == nullptr;
  // ncurses knows the size also where the terminal tells none (its settings or description).
  screen_.Begin(std::move(caps), utf8, colour, LINES, COLS);
  started_ = true;
  suspended_ = resized_ = false;
  terminal_resize::WatchWindowChanges();
  terminal_resize::WatchStops(stopsBefore_);
  Hold();
  terminal_restore::StopAtExit(this, StopConsole);
  return true;
}

bool TerminalConsole::TakeTerminal(std::string& error) {
  const int in = fileno(in_);
  tcgetattr(in, &foundModes_);
  if (!OpenSession(error)) {
    // Whatever ncurses changed, the terminal is as it was found.
    tcsetattr(in, TCSADRAIN, &foundModes_);
    return false;
  }
  deskModes_ = DeskModes(foundModes_);
  tcsetattr(in, TCSADRAIN, &deskModes_);
  return true;
}

bool TerminalConsole::OpenSession(std::string& error) {
  sessionOut_ = fdopen(dup(fileno(out_)), "w");
  if (sessionOut_ != nullptr)
    session_ = newterm(standIn_.empty() ? nullptr : standIn_.c_str(), sessionOut_, in_);
  if (session_ == nullptr) {
    if (sessionOut_ != nullptr) std::fclose(sessionOut_);
    sessionOut_ = nullptr;
    error = UnknownTerminalTypeError();
    return false;
  }
  set_term(session_);
  error = SizeError(LINES, COLS);
  // ncurses reads keys only in its raw mode, which it sets while it still
  // reaches the terminal; from then on it writes nowhere.
  if (error.empty()) {
    raw();
    noecho();
    nonl();
  }
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere >= 0) {
    dup2(nowhere, fileno(sessionOut_));
    close(nowhere);
  } else if (error.empty()) {
    error = "rdk14: cannot open /dev/null";
  }
  if (error.empty()) return true;
  LetGoOfSession();
  return false;
}

void TerminalConsole::LetGoOfSession() {
  endwin();
  delscreen(session_);
  session_ = nullptr;
  std::fclose(sessionOut_);
  sessionOut_ = nullptr;
}

void TerminalConsole::Hold() {
  terminal_restore::Hold(fileno(in_), fileno(out_), foundModes_, screen_.LeaveSequence());
}

void TerminalConsole::Stop() {
  if (!started_) return;
  terminal_restore::Release();
  screen_.End();
  if (!suspended_) tcsetattr(fileno(in_), TCSADRAIN, &foundModes_);
  terminal_resize::ForgetSignals(stopsBefore_, windowChangesBefore_);
  input_.End();
  LetGoOfSession();
  started_ = suspended_ = false;
  terminal_restore::NoStopAtExit(this);
}

void TerminalConsole::ShowScreen(const Cell* cells, int rows, int cols, bool) {
  if (!started_ || suspended_) return;
  screen_.Show(cells, rows, cols);
}

void TerminalConsole::SetCursorPosition(int row, int col) {
  screen_.SetCursorPosition(row - 1, col - 1);
}

void TerminalConsole::SetCursorShape(int first, int last) {
  screen_.SetCursorSize(last - first + 1);
}

void TerminalConsole::HideCursor() {
  screen_.HideCursor();
}

void TerminalConsole::Bell() {
  if (started_ && !suspended_) screen_.Bell();
}

KeyCode TerminalConsole::ReadKey() {
  if (!started_ || suspended_) return {};
  // Painted for the new size first, so that reading never shows the old picture.
  if (!input_.Ended()) AnswerResize();
  // While keys wait, what they draw is held back: a burst of keys ends in
  // one frame of where it led, sent once the last of them is read.
  if (!input_.KeyWaiting()) {
    screen_.HoldFrames(false);
    screen_.Flush();
    return {};
  }
  // Keys typed at a desk the user cannot see are not acted on.
  const KeyCode key = input_.ReadKey(screen_.Covered());
  screen_.HoldFrames(input_.KeyWaiting());
  return key;
}

void TerminalConsole::Flush() {
  if (started_ && !suspended_) screen_.Flush();
}

void TerminalConsole::WaitForKey(int ms, int alsoDescriptor) {
  if (!started_ || suspended_) return;
  if (input_.KeyWaiting()) return;
  screen_.HoldFrames(false);
  screen_.Flush();
  input_.Wait(ms, alsoDescriptor, [this] { return AnswerResize(); });
}

bool TerminalConsole::HasColours() {
  if (std::getenv("NO_COLOR") != nullptr) return false;
  return started_ && has_colors();
}

void TerminalConsole::RememberTerminalState() {
  terminal_restore::RememberModes();
}

void TerminalConsole::RestoreAfterCrash() {
  terminal_restore::RestoreNow();
}

// Resize and suspend, with the signals watched by terminal_resize.
bool TerminalConsole::AnswerResize() {
  int rows = screen_.Rows(), cols = screen_.Cols();
  const bool continued = terminal_resize::TakeStop();
  if (continued) {
    // A frame on its way is finished first; from here to the continue
    // nothing of the desk reaches the terminal.
    screen_.Leave();
    tcsetattr(fileno(in_), TCSADRAIN, &foundModes_);
    terminal_resize::StopUntilContinued();
    tcsetattr(fileno(in_), TCSADRAIN, &deskModes_);
  }
  const bool windowChanged = terminal_resize::TakeWindowChange();
  if (!continued && !windowChanged) return resized_;
  const bool sized = terminal_resize::TerminalSize(fileno(out_), rows, cols);
  const bool newSize = sized && (rows != screen_.Rows() || cols != screen_.Cols());
  if (continued) {
    // The terminal was someone else's meanwhile: the desk's screen again, whole.
    screen_.TakeBack(rows, cols, TooSmallFor(rows, cols));
  } else if (newSize) {
    screen_.Resize(rows, cols, TooSmallFor(rows, cols));
  }
  // The caller repaints the desk once it can be seen.
  if (newSize && !screen_.Covered()) resized_ = true;
  return resized_;
}

std::string TerminalConsole::TooSmallFor(int rows, int cols) {
  if (rows >= kRows && cols >= kColumns) return {};
  return TooSmallLine(rows, cols);
}

bool TerminalConsole::TakeResize() {
  // Asked between the slices of a pause as well, where no key is read.
  if (started_ && !suspended_) AnswerResize();
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

void TerminalConsole::Suspend(std::string_view banner) {
  if (!started_ || suspended_) return;
  screen_.Leave();
  terminal_resize::NoteForeground(fileno(in_));
  tcsetattr(fileno(in_), TCSADRAIN, &foundModes_);
  terminal_restore::Release();
  suspended_ = true;
  // Ctrl-Z in the other program stops the desk with it, and nothing more:
  // our own handling would take the terminal back at the continue, over the
  // program still running.
  terminal_resize::DefaultStops();
  screen_.WritePlain(banner);
}

void TerminalConsole::Resume() {
  if (!started_ || !suspended_) return;
  terminal_resize::TakeForegroundBack(fileno(in_));
  terminal_resize::WatchStops(stopsBefore_);
  tcsetattr(fileno(in_), TCSADRAIN, &deskModes_);
  Hold();
  suspended_ = false;
  // A resize while another program had the terminal reached that program's
  // process group, maybe not ours: asked now, and answered by the one paint.
  terminal_resize::ForgetWindowChange();
  int rows = screen_.Rows(), cols = screen_.Cols();
  if (terminal_resize::TerminalSize(fileno(out_), rows, cols) &&
      (rows != screen_.Rows() || cols != screen_.Cols()))
    resized_ = true;
  // The other program drew over everything: every cell again.
  screen_.TakeBack(rows, cols, TooSmallFor(rows, cols));
  if (screen_.Covered()) resized_ = false;
}
