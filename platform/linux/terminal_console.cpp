#include "platform/linux/terminal_console.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <vector>

#include "platform/linux/terminal_keys.h"
#include "platform/linux/terminal_type.h"
#include "toolkit/cp437.h"

// From the terminfo library; its header defines capability names as macros
// that would clash with ordinary words.
extern "C" int tputs(const char* str, int affcnt, int (*putc)(int));

namespace {

// The colours of the too-small line: light grey on black, as the PC prints.
constexpr std::uint8_t kPlainAttr = 7;
// PC colour numbers swap red and blue against the terminal's (ANSI) ones.
constexpr std::array<short, 8> kAnsiOfPc = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// Colour pairs: one for each PC foreground and background. Pair 0 is the
// terminal's own colours and switching to it costs more bytes, so it is used
// only when the terminal has no pair to spare, for black on black (which
// then also fills what lies outside the 80 x 25 screen).
constexpr int kSparedForeground = 0, kSparedBackground = 0;
int CombinationOf(int foreground, int background) {
  return foreground * 8 + background;
}

// Outside UTF-8 the box and block characters come from the terminal's
// line-drawing set; double lines take the single line of the same shape.
struct CodeAcs {
  std::uint8_t code;
  char acs;
};
constexpr CodeAcs kLineDrawing[] = {
    {176, 'a'}, {177, 'a'}, {178, 'a'}, {179, 'x'}, {180, 'u'}, {181, 'u'}, {182, 'u'}, {183, 'k'},
    {184, 'k'}, {185, 'u'}, {186, 'x'}, {187, 'k'}, {188, 'j'}, {189, 'j'}, {190, 'j'}, {191, 'k'},
    {192, 'm'}, {193, 'v'}, {194, 'w'}, {195, 't'}, {196, 'q'}, {197, 'n'}, {198, 't'}, {199, 't'},
    {200, 'm'}, {201, 'l'}, {202, 'v'}, {203, 'w'}, {204, 't'}, {205, 'q'}, {206, 'n'}, {207, 'v'},
    {208, 'v'}, {209, 'w'}, {210, 'w'}, {211, 'm'}, {212, 'm'}, {213, 'l'}, {214, 'l'}, {215, 'n'},
    {216, 'n'}, {217, 'j'}, {218, 'l'}, {219, '0'}, {241, 'g'}, {248, 'f'},
};

// Terminals known to take the cursor-style sequence (CSI n SP q) when their
// terminfo entry does not name it.
constexpr std::string_view kShapeTerminals[] = {"xterm", "tmux",  "screen",   "vte",
                                                "foot",  "kitty", "alacritty"};
constexpr int kBlockShape = 1, kUnderlineShape = 3;  // blinking, like the PC's

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

bool IsUtf8Locale() {
  std::string codeset;
  for (const char* c = nl_langinfo(CODESET); *c != '\0'; ++c)
    if (*c != '-' && *c != '_') codeset += static_cast<char>(std::tolower(*c));
  return codeset == "utf8";
}

bool NoColourSetting() {
  return std::getenv("NO_COLOR") != nullptr;
}

// A terminfo string capability, or null when the terminal has none.
const char* Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

int PositiveSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return 0;
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  return (end != value && *end == '\0' && n > 0 && n < 10000) ? static_cast<int>(n) : 0;
}

std::FILE* tputsTarget = nullptr;
int PutToTarget(int c) {
  return std::fputc(c, tputsTarget);
}

// Set on SIGWINCH. The console answers it itself, never ncurses: ncurses
// would repaint the old picture, cropped, before telling of the new size.
volatile std::sig_atomic_t windowChanged = 0;
void OnWindowChange(int) {
  windowChanged = 1;
}

TerminalConsole* activeConsole = nullptr;
bool exitHookInstalled = false;
void StopAtExit() {
  if (activeConsole != nullptr) activeConsole->Stop();
}
}  // namespace

struct TerminalConsole::Terminal {
  SCREEN* screen = nullptr;
  bool utf8 = false;
  bool colour = false;
  bool sixteen = false;
  int combinations = 0;
  int pairOffset = 1;
  std::string shapeSequence;  // "\x1b[%d q" style, empty when not used
  std::string shapeReset;
  std::array<wchar_t, 256> glyph{};
  std::array<attr_t, 256> glyphAttr{};
  std::array<attr_t, 256> cellAttr{};
  std::array<short, 256> cellPair{};
  std::array<bool, 256> invisible{};
  std::vector<cchar_t> row = std::vector<cchar_t>(kColumns);

  void SetUpColours();
  short PairOf(int foreground, int background) const;
  void SetUpAttributes();
  void SetUpGlyphs();
  void SetUpShapes();
  cchar_t CellChar(Cell cell) const;
  // Text for the terminal outside curses mode: UTF-8 or the ASCII look-alikes.
  std::string PlainText(std::string_view cp437) const;
};

void TerminalConsole::Terminal::SetUpColours() {
  colour = has_colors() && !NoColourSetting();
  if (!colour) return;
  start_color();
  sixteen = COLORS >= 16 && COLOR_PAIRS >= 128;
  combinations = sixteen ? 128 : 64;
  if (COLOR_PAIRS < combinations) {
    colour = false;
    return;
  }
  pairOffset = 1;
  if (COLOR_PAIRS == combinations) {
    // Every pair is needed: the spared combination goes on pair 0.
    pairOffset = combinations - CombinationOf(kSparedForeground, kSparedBackground);
    assume_default_colors(kAnsiOfPc[kSparedForeground], kAnsiOfPc[kSparedBackground]);
  } else {
    // ncurses goes back to pair 0 at the end of every update; as the
    // terminal's own colours that costs the fewest bytes.
    assume_default_colors(-1, -1);
  }
  for (int fg = 0; fg < combinations / 8; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      const short pair = PairOf(fg, bg);
      if (pair == 0) continue;
      const short ansiFg = static_cast<short>(kAnsiOfPc[fg & 7] + (fg & 8));
      init_pair(pair, ansiFg, kAnsiOfPc[bg]);
    }
  }
}

short TerminalConsole::Terminal::PairOf(int foreground, int background) const {
  return static_cast<short>((CombinationOf(foreground, background) + pairOffset) % (COLOR_PAIRS));
}

void TerminalConsole::Terminal::SetUpAttributes() {
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 15, bg = (a >> 4) & 7;
    attr_t attrs = (a & 128) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colour) {
      pair = PairOf(sixteen ? fg : fg & 7, bg);
      // An eight-colour terminal shows the bright half of the palette bold.
      if (!sixteen && (fg & 8)) attrs |= A_BOLD;
    } else {
      if (bg != 0) attrs |= A_REVERSE;
      if (fg & 8) attrs |= A_BOLD;
      invisible[a] = fg == bg;
    }
    cellAttr[a] = attrs;
    cellPair[a] = pair;
  }
}

void TerminalConsole::Terminal::SetUpGlyphs() {
  for (int code = 0; code < 256; ++code) {
    const auto u = static_cast<std::uint8_t>(code);
    glyphAttr[code] = A_NORMAL;
    glyph[code] = static_cast<wchar_t>(Cp437AsciiFallback(u));
    if (utf8) {
      const auto wide = static_cast<wchar_t>(kCp437ToUnicode[code]);
      // A glyph the locale takes as wide or unprintable would shift the row.
      if (wcwidth(wide) == 1) glyph[code] = wide;
    }
  }
  if (utf8) return;
  for (const CodeAcs& entry : kLineDrawing) {
    const chtype acs = NCURSES_ACS(entry.acs);
    if ((acs & A_ALTCHARSET) == 0) continue;  // the terminal lacks it: keep the look-alike
    glyph[entry.code] = static_cast<wchar_t>(acs & A_CHARTEXT);
    glyphAttr[entry.code] = A_ALTCHARSET;
  }
}

void TerminalConsole::Terminal::SetUpShapes() {
  const char* set = Capability("Ss");
  const char* reset = Capability("Se");
  if (set != nullptr) {
    shapeSequence = set;
    shapeReset = reset != nullptr ? reset : "\x1b[0 q";
    return;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr) return;
  const std::string_view name = term;
  for (std::string_view known : kShapeTerminals) {
    if (name.substr(0, known.size()) == known) {
      shapeSequence = "\x1b[%p1%d q";
      shapeReset = "\x1b[0 q";
      return;
    }
  }
}

cchar_t TerminalConsole::Terminal::CellChar(Cell cell) const {
  const wchar_t text[2] = {invisible[cell.attr] ? L' ' : glyph[cell.ch], L'\0'};
  cchar_t result{};
  setcchar(&result, text, cellAttr[cell.attr] | glyphAttr[cell.ch], cellPair[cell.attr], nullptr);
  return result;
}

std::string TerminalConsole::Terminal::PlainText(std::string_view cp437) const {
  std::string text;
  for (char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    if (!utf8) {
      text += Cp437AsciiFallback(code);
      continue;
    }
    AppendUtf8(text, kCp437ToUnicode[code]);
  }
  return text;
}

TerminalConsole::TerminalConsole() : TerminalConsole(stdin, stdout) {}

TerminalConsole::TerminalConsole(std::FILE* in, std::FILE* out)
    : in_(in), out_(out), terminal_(std::make_unique<Terminal>()) {}

TerminalConsole::~TerminalConsole() {
  Stop();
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
  if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0) rows = size.ws_row, columns = size.ws_col;
  // Serial lines and some emulators report no size: then the settings tell.
  if (rows == 0 || columns == 0)
    rows = PositiveSetting("LINES"), columns = PositiveSetting("COLUMNS");
  if (rows != 0 && columns != 0) error = SizeError(rows, columns);
  // Otherwise the size is asked again of terminfo once ncurses runs.
  if (error.empty()) error = TerminalTypeError(fileno(out_));
  return error.empty();
}

bool TerminalConsole::Start(std::string& error) {
  if (started_) return true;
  error.clear();
  if (!CheckTerminal(error)) return false;
  std::setlocale(LC_ALL, "");
  Terminal& t = *terminal_;
  t.utf8 = IsUtf8Locale();
  t.screen = newterm(nullptr, out_, in_);
  if (t.screen == nullptr) {
    const char* term = std::getenv("TERM");
    error = std::string("rdk14: cannot use the terminal type \"") + (term ? term : "") + "\"";
    return false;
  }
  set_term(t.screen);
  error = SizeError(LINES, COLS);
  if (!error.empty()) {
    endwin();
    delscreen(t.screen);
    t.screen = nullptr;
    return false;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // No keypad mode: ncurses hands over the bytes as they come and the key
  // parser decodes them, so a lone Esc waits once, from its own arrival.
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  parser_ = KeyParser(KeyParser::EscDelayFromSetting(std::getenv("ESCDELAY")), LocaleInputCharset(),
                      CurrentTerminalKeys());
  t.SetUpColours();
  t.SetUpAttributes();
  t.SetUpGlyphs();
  // What lies outside the 80 x 25 screen stays light grey on black.
  const cchar_t blank = t.CellChar(Cell{' ', kPlainAttr});
  wbkgrnd(stdscr, &blank);
  t.SetUpShapes();
  started_ = true;
  suspended_ = resized_ = tooSmall_ = inputEnded_ = false;
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &savedWinch_);
  windowChanged = 0;
  shown_.assign(static_cast<std::size_t>(kRows * kColumns), Cell{' ', kPlainAttr});
  shownVisibility_ = shownShape_ = -1;
  activeConsole = this;
  if (!exitHookInstalled) exitHookInstalled = std::atexit(StopAtExit) == 0;
  return true;
}

void TerminalConsole::Stop() {
  if (!started_) return;
  Terminal& t = *terminal_;
  if (suspended_) sigaction(SIGTSTP, &savedStop_, nullptr);
  if (!suspended_) {
    if (shownShape_ != -1) WriteRaw(t.shapeReset);
    curs_set(1);
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    wrefresh(stdscr);
  }
  endwin();
  delscreen(t.screen);
  t.screen = nullptr;
  sigaction(SIGWINCH, &savedWinch_, nullptr);
  started_ = suspended_ = false;
  if (activeConsole == this) activeConsole = nullptr;
}

void TerminalConsole::KeepShown(const Cell* cells, int rows, int cols) {
  if (cells == shown_.data()) return;
  for (int r = 0; r < std::min(rows, kRows); ++r)
    for (int c = 0; c < std::min(cols, kColumns); ++c)
      shown_[r * kColumns + c] = cells[r * cols + c];
}

void TerminalConsole::ShowScreen(const Cell* cells, int rows, int cols, bool) {
  if (!started_ || suspended_) return;
  KeepShown(cells, rows, cols);
  if (tooSmall_) return;
  Terminal& t = *terminal_;
  // Only the PC screen's 25 x 80 shows, and of it only what the terminal has room for.
  const int shownRows = std::min({rows, kRows, LINES});
  const int shownCols = std::min({cols, kColumns, COLS});
  for (int r = 0; r < shownRows; ++r) {
    for (int c = 0; c < shownCols; ++c) t.row[c] = t.CellChar(cells[r * cols + c]);
    mvwadd_wchnstr(stdscr, r, 0, t.row.data(), shownCols);
  }
  PlaceCursor();
  // Compared with what the terminal shows: only the changed cells are sent.
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalConsole::PlaceCursor() {
  // A hidden cursor is left wherever the last change put it: taking it
  // home after every update would cost bytes and show nothing.
  leaveok(stdscr, cursorVisible_ ? FALSE : TRUE);
  const int row = std::clamp(cursorRow_, 0, std::max(0, LINES - 1));
  const int col = std::clamp(cursorCol_, 0, std::max(0, COLS - 1));
  wmove(stdscr, row, col);
}

void TerminalConsole::SetCursorPosition(int row, int col) {
  cursorRow_ = row - 1;
  cursorCol_ = col - 1;
  cursorVisible_ = true;
  if (!started_ || suspended_ || tooSmall_) return;
  // Moved before it is shown, so it never flashes at its old place.
  PlaceCursor();
  wrefresh(stdscr);
  ApplyCursor();
}

void TerminalConsole::SetCursorShape(int first, int last) {
  cursorSize_ = std::max(1, last - first + 1);
  cursorVisible_ = true;
  ApplyCursor();
}

void TerminalConsole::HideCursor() {
  cursorVisible_ = false;
  ApplyCursor();
}

void TerminalConsole::ApplyCursor() {
  if (!started_ || suspended_ || tooSmall_) return;
  // Sizes 1 and 2 (the overwrite and the normal underline) are the
  // terminal's normal cursor, size 3 and more (insert) its very visible one.
  const int visibility = !cursorVisible_ ? 0 : (cursorSize_ >= 3 ? 2 : 1);
  if (visibility != shownVisibility_) {
    // Some terminals' "very visible" string only changes the look and does
    // not undo a hidden cursor (tmux's is \E[34l alone): show it first.
    if (visibility == 2 && shownVisibility_ != 1) curs_set(1);
    if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
    shownVisibility_ = visibility;
  }
  ApplyCursorShapeSequence(visibility);
}

void TerminalConsole::ApplyCursorShapeSequence(int visibility) {
  const Terminal& t = *terminal_;
  if (t.shapeSequence.empty() || visibility == 0) return;
  const int shape = visibility == 2 ? kBlockShape : kUnderlineShape;
  if (shape == shownShape_) return;
  const char* sequence = tiparm(t.shapeSequence.c_str(), shape);
  if (sequence == nullptr) return;
  WriteRaw(sequence);
  shownShape_ = shape;
}

void TerminalConsole::WriteRaw(std::string_view bytes) {
  // ncurses has flushed its own buffer by now (every update ends so), so
  // these bytes arrive in order.
  std::fflush(out_);
  const int fd = fileno(out_);
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TerminalConsole::Bell() {
  if (started_ && !suspended_) beep();
}

KeyCode TerminalConsole::ReadKey() {
  if (!started_ || suspended_) return {};
  if (!inputEnded_) TakeInput();
  parser_.Tick(NowMs());
  if (tooSmall_) {
    // Keys typed at a desk the user cannot see are not acted on.
    while (parser_.HasKey()) parser_.TakeKey();
    return {};
  }
  return parser_.TakeKey();
}

int TerminalConsole::TakeInput() {
  // Painted for the new size first, so that reading (which refreshes what
  // ncurses holds) never shows the old picture.
  AnswerResize();
  wtimeout(stdscr, 0);
  int taken = 0;
  for (int input; (input = wgetch(stdscr)) != ERR; ++taken) {
    // Without keypad mode only bytes come; a resize is answered above.
    if (input < KEY_MIN) parser_.FeedByte(input, NowMs());
  }
  return taken;
}

void TerminalConsole::AnswerResize() {
  if (!windowChanged) return;
  windowChanged = 0;
  if (!ResizeToTerminal()) return;
  PaintForSize();
  // The caller repaints the desk once it can be seen.
  if (!tooSmall_) resized_ = true;
}

bool TerminalConsole::ResizeToTerminal() {
  winsize size{};
  if (ioctl(fileno(out_), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return false;
  if (size.ws_row == LINES && size.ws_col == COLS) return false;
  resize_term(size.ws_row, size.ws_col);
  return true;
}

void TerminalConsole::WaitForKey(int ms, int alsoDescriptor) {
  if (!started_ || suspended_ || inputEnded_) return;
  const int in = fileno(in_);
  const std::int64_t deadline = NowMs() + std::max(0, ms);
  int also = alsoDescriptor;
  for (;;) {
    // ncurses may hold bytes it read ahead, where no poll sees them.
    TakeInput();
    const std::int64_t now = NowMs();
    parser_.Tick(now);
    if (parser_.HasKey() || resized_) return;
    int wait = static_cast<int>(std::max<std::int64_t>(0, deadline - now));
    if (parser_.Pending()) wait = std::min(wait, std::max(1, parser_.MsUntilDecided(now)));
    if (wait == 0) return;
    pollfd fds[2] = {{in, POLLIN, 0}, {also, POLLIN, 0}};
    const int ready = poll(fds, also >= 0 ? 2 : 1, wait);
    // A signal (a resize, a quit) is for the caller to see to.
    if (ready < 0) return;
    if (ready == 0) continue;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      inputEnded_ = true;
      return;
    }
    if ((fds[0].revents & POLLIN) != 0 && TakeInput() == 0) {
      // Readable with nothing to read: the end of the input.
      int waiting = 0;
      if (ioctl(in, FIONREAD, &waiting) != 0 || waiting == 0) {
        inputEnded_ = true;
        return;
      }
    }
    if (also >= 0 && fds[1].revents != 0) {
      if (fds[1].revents == POLLIN) return;
      also = -1;  // a port that has gone away sends nothing more: stop watching it
    }
  }
}

bool TerminalConsole::TakeResize() {
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

bool TerminalConsole::HasColours() {
  if (NoColourSetting()) return false;
  return started_ && has_colors();
}

void TerminalConsole::Suspend(std::string_view banner) {
  if (!started_ || suspended_) return;
  const Terminal& t = *terminal_;
  if (shownShape_ != -1) WriteRaw(t.shapeReset);
  shownShape_ = -1;
  def_prog_mode();
  endwin();
  suspended_ = true;
  // Ctrl-Z in the other program stops the desk with it, and nothing more:
  // the handler ncurses keeps would take the terminal back and repaint the
  // desk at the continue, over the program still running.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &savedStop_);
  tputsTarget = out_;
  if (t.colour) {
    if (const char* fg = Capability("setaf")) tputs(tiparm(fg, COLOR_WHITE), 1, PutToTarget);
    if (const char* bg = Capability("setab")) tputs(tiparm(bg, COLOR_BLACK), 1, PutToTarget);
  }
  if (const char* clear = Capability("clear")) tputs(clear, 1, PutToTarget);
  if (!banner.empty()) {
    const std::string line = t.PlainText(banner) + "\n";
    std::fputs(line.c_str(), out_);
  }
  std::fflush(out_);
}

void TerminalConsole::Resume() {
  if (!started_ || !suspended_) return;
  sigaction(SIGTSTP, &savedStop_, nullptr);
  reset_prog_mode();
  suspended_ = false;
  shownVisibility_ = shownShape_ = -1;
  // A resize while another program had the terminal reached that program's
  // process group, maybe not ours: asked now, and answered by the one paint.
  windowChanged = 0;
  if (ResizeToTerminal()) resized_ = true;
  // The other program drew over everything: send every cell again.
  PaintForSize();
  if (tooSmall_) resized_ = false;
}

void TerminalConsole::PaintForSize() {
  tooSmall_ = LINES < kRows || COLS < kColumns;
  // What the terminal shows is not what ncurses thinks: send every cell.
  clearok(curscr, TRUE);
  if (tooSmall_) return ShowTooSmall();
  ShowScreen(shown_.data(), kRows, kColumns, false);
  ApplyCursor();
}

void TerminalConsole::ShowTooSmall() {
  const Terminal& t = *terminal_;
  std::vector<cchar_t> row(static_cast<std::size_t>(std::max(1, COLS)),
                           t.CellChar(Cell{' ', kPlainAttr}));
  for (int r = 0; r < LINES; ++r) mvwadd_wchnstr(stdscr, r, 0, row.data(), COLS);
  const std::string line = TooSmallLine(LINES, COLS);
  for (std::size_t i = 0; i < line.size(); ++i)
    row[i] = t.CellChar(Cell{static_cast<std::uint8_t>(line[i]), kPlainAttr});
  const int width = static_cast<int>(line.size());
  mvwadd_wchnstr(stdscr, std::max(0, (LINES - 1) / 2), (COLS - width) / 2, row.data(), width);
  curs_set(0);
  shownVisibility_ = 0;
  wnoutrefresh(stdscr);
  doupdate();
}

namespace {
// The terminal as it was before the program started.
termios crashRestoreTerminal;
bool haveCrashRestoreTerminal = false;
}  // namespace

void TerminalConsole::RememberTerminalState() {
  haveCrashRestoreTerminal = tcgetattr(STDIN_FILENO, &crashRestoreTerminal) == 0;
}

void TerminalConsole::RestoreAfterCrash() {
  static const char kReset[] = "\x1b[0m\x1b[?25h\x1b[?1049l\r\n";
  if (haveCrashRestoreTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &crashRestoreTerminal);
  ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
}

void TerminalConsole::ClearPlainTerminal() {
  if (isatty(STDOUT_FILENO)) std::fputs("\x1b[H\x1b[2J", stdout);
}
