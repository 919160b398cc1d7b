#include "platform/linux/terminal_screen.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include "codes/cp437.h"
#include "platform/linux/terminal_locale.h"
#include "platform/linux/terminfo.h"

namespace {

// The colours of what lies outside the desk: light grey on black, as the PC prints.
constexpr std::uint8_t kPlainAttr = 7;
// PC colour numbers swap red and blue against the terminal's (ANSI) ones.
constexpr std::array<short, 8> kAnsiOfPc = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// Colour pairs: one for each PC foreground and background, from pair 1 on.
// Pair 0 stays the terminal's own colours: ncurses draws it with the
// terminal's reset to its defaults, whatever colours it was told they are,
// so a combination put there would show in the terminal's colours instead.
// A terminal with exactly one pair per combination is one short; there a
// rare combination, magenta on brown, is drawn as its mirror reversed.
constexpr int kMirroredForeground = 5, kMirroredBackground = 6;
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

// The byte the terminal's acsc pairs send for a line-drawing character; its
// own name when they do not list it.
unsigned char SentAs(const std::string& acscPairs, char name) {
  for (std::size_t i = 0; i + 1 < acscPairs.size(); i += 2)
    if (acscPairs[i] == name) return static_cast<unsigned char>(acscPairs[i + 1]);
  return static_cast<unsigned char>(name);
}

// The cursor some screens draw themselves (Find): a blinking full block.
constexpr std::uint8_t kFullBlock = 219, kBlinkBit = 0x80;
bool IsDrawnCursor(const Cell& cell) {
  return cell.ch == kFullBlock && (cell.attr & kBlinkBit) != 0;
}

bool NoColourSetting() {
  return std::getenv("NO_COLOR") != nullptr;
}
}  // namespace

struct TerminalScreen::Curses {
  bool utf8 = false;
  bool colour = false;
  bool sixteen = false;
  int combinations = 0;
  bool mirrorOne = false;  // one pair short: the mirrored combination is drawn reversed
  std::string shapeSequence;  // "\x1b[%d q" style, empty when not used
  std::string shapeReset;
  std::array<wchar_t, 256> glyph{};
  std::array<attr_t, 256> glyphAttr{};
  std::array<attr_t, 256> cellAttr{};
  std::array<short, 256> cellPair{};
  std::array<bool, 256> invisible{};
  std::vector<cchar_t> row = std::vector<cchar_t>(kColumns);

  void SetUpColours();
  bool Mirrored(int foreground, int background) const;
  short PairOf(int foreground, int background) const;
  void SetUpAttributes();
  void SetUpGlyphs();
  static bool ShownNatively(std::uint8_t code);
  void SetUpShapes();
  bool canHide = true;  // the terminal can hide its cursor
  cchar_t CellChar(Cell cell) const;
  // Text for the terminal outside curses mode: UTF-8 or the ASCII look-alikes.
  std::string PlainText(std::string_view cp437) const;
};

void TerminalScreen::Curses::SetUpColours() {
  colour = has_colors() && !NoColourSetting();
  if (!colour) return;
  start_color();
  sixteen = COLORS >= 16 && COLOR_PAIRS >= 128;
  combinations = sixteen ? 128 : 64;
  if (COLOR_PAIRS < combinations) {
    colour = false;
    return;
  }
  mirrorOne = COLOR_PAIRS == combinations;
  // ncurses goes back to pair 0 at the end of every update; as the
  // terminal's own colours that costs the fewest bytes.
  assume_default_colors(-1, -1);
  for (int fg = 0; fg < combinations / 8; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      if (Mirrored(fg, bg)) continue;
      const short ansiFg = static_cast<short>(kAnsiOfPc[fg & 7] + (fg & 8));
      init_pair(PairOf(fg, bg), ansiFg, kAnsiOfPc[bg]);
    }
  }
}

bool TerminalScreen::Curses::Mirrored(int foreground, int background) const {
  return mirrorOne && foreground == kMirroredForeground && background == kMirroredBackground;
}

short TerminalScreen::Curses::PairOf(int foreground, int background) const {
  const int combination = CombinationOf(foreground, background);
  // Past the mirrored combination every pair moves down one, into its place.
  const bool skipped = mirrorOne && combination > CombinationOf(kMirroredForeground, kMirroredBackground);
  return static_cast<short>(combination + (skipped ? 0 : 1));
}

void TerminalScreen::Curses::SetUpAttributes() {
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 15, bg = (a >> 4) & 7;
    attr_t attrs = (a & 128) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colour) {
      const int shownFg = sixteen ? fg : fg & 7;
      pair = Mirrored(shownFg, bg) ? PairOf(bg, shownFg) : PairOf(shownFg, bg);
      if (Mirrored(shownFg, bg)) attrs |= A_REVERSE;
      // An eight-colour terminal shows the bright half of the palette bold;
      // dark grey is bold black.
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

void TerminalScreen::Curses::SetUpGlyphs() {
  for (int code = 0; code < 256; ++code) {
    const auto u = static_cast<std::uint8_t>(code);
    glyphAttr[code] = A_NORMAL;
    glyph[code] = static_cast<wchar_t>(Cp437AsciiFallback(u));
    const auto wide = static_cast<wchar_t>(kCp437ToUnicode[code]);
    // A glyph the locale takes as wide or unprintable would shift the row;
    // an 8-bit charset shows the glyphs it has (Latin-1 the accented
    // letters, KOI8-R the lines) as themselves.
    if (utf8 ? wcwidth(wide) == 1 : ShownNatively(u)) glyph[code] = wide;
  }
  if (utf8) return;
  const std::string pairs = terminfo::String("acsc");
  for (const CodeAcs& entry : kLineDrawing) {
    if (ShownNatively(entry.code)) continue;
    const chtype acs = NCURSES_ACS(entry.acs);
    if ((acs & A_ALTCHARSET) == 0) continue;  // the terminal lacks it: keep the look-alike
    // A line-drawing set sent as bytes above 127 is a PC font's (TERM=ansi):
    // a terminal of today reads those bytes in its own charset and garbles
    // the line, so the look-alike it is.
    if (SentAs(pairs, entry.acs) > 127) continue;
    glyph[entry.code] = static_cast<wchar_t>(acs & A_CHARTEXT);
    glyphAttr[entry.code] = A_ALTCHARSET;
  }
}

bool TerminalScreen::Curses::ShownNatively(std::uint8_t code) {
  // Codes 32-126 are ASCII in every charset the desk runs in.
  return (code < 32 || code > 126) && terminal_locale::HasCharacter(kCp437ToUnicode[code]);
}

void TerminalScreen::Curses::SetUpShapes() {
  const std::string set = terminfo::String("Ss");
  const std::string reset = terminfo::String("Se");
  if (!set.empty()) {
    shapeSequence = set;
    shapeReset = !reset.empty() ? reset : "\x1b[0 q";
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

cchar_t TerminalScreen::Curses::CellChar(Cell cell) const {
  const wchar_t text[2] = {invisible[cell.attr] ? L' ' : glyph[cell.ch], L'\0'};
  cchar_t result{};
  setcchar(&result, text, cellAttr[cell.attr] | glyphAttr[cell.ch], cellPair[cell.attr], nullptr);
  return result;
}

std::string TerminalScreen::Curses::PlainText(std::string_view cp437) const {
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

TerminalScreen::TerminalScreen(std::FILE* out) : out_(out), curses_(std::make_unique<Curses>()) {}

TerminalScreen::~TerminalScreen() = default;

void TerminalScreen::Begin(bool utf8) {
  Curses& t = *curses_;
  t.utf8 = utf8;
  t.SetUpColours();
  t.SetUpAttributes();
  t.SetUpGlyphs();
  // What lies outside the 80 x 25 screen stays light grey on black.
  const cchar_t blank = t.CellChar(Cell{' ', kPlainAttr});
  wbkgrnd(stdscr, &blank);
  t.SetUpShapes();
  t.canHide = !terminfo::String("civis").empty();
  live_ = true;
  covered_ = false;
  shown_.assign(static_cast<std::size_t>(kRows * kColumns), Cell{' ', kPlainAttr});
  shownVisibility_ = shownShape_ = -1;
}

void TerminalScreen::End() {
  live_ = false;
  if (shownShape_ != -1) WriteRaw(curses_->shapeReset);
  curs_set(1);
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  wrefresh(stdscr);
}

std::string TerminalScreen::LeaveSequence() const {
  std::string bytes = terminfo::String("sgr0") + terminfo::String("cnorm");
  if (!curses_->shapeSequence.empty()) bytes += curses_->shapeReset;
  bytes += terminfo::String("rmkx") + terminfo::String("rmcup");
  // The shell's next words start on a line of their own.
  return bytes + "\r\n";
}

void TerminalScreen::Show(const Cell* cells, int rows, int cols) {
  if (!live_) return;
  if (cells != shown_.data()) {
    for (int r = 0; r < std::min(rows, kRows); ++r)
      for (int c = 0; c < std::min(cols, kColumns); ++c)
        shown_[r * kColumns + c] = cells[r * cols + c];
  }
  if (covered_) return;
  Draw(cells, rows, cols);
  PlaceCursor();
  // Compared with what the terminal shows: only the changed cells are sent.
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalScreen::Draw(const Cell* cells, int rows, int cols) {
  Curses& t = *curses_;
  // Only the PC screen's 25 x 80 shows, and of it only what the terminal has room for.
  const int shownRows = std::min({rows, kRows, LINES});
  const int shownCols = std::min({cols, kColumns, COLS});
  for (int r = 0; r < shownRows; ++r) {
    for (int c = 0; c < shownCols; ++c) t.row[c] = t.CellChar(cells[r * cols + c]);
    mvwadd_wchnstr(stdscr, r, 0, t.row.data(), shownCols);
  }
}

void TerminalScreen::PlaceCursor() {
  int row = cursorRow_, col = cursorCol_;
  if (!cursorVisible_) {
    // A hidden cursor is left wherever the last change put it: taking it
    // home after every update would cost bytes and show nothing.
    leaveok(stdscr, curses_->canHide ? TRUE : FALSE);
    if (curses_->canHide) return;
    // A terminal that cannot hide it would show it wherever the last change
    // was (the clock's row, beside a cursor the desk draws itself): parked
    // on the desk's own drawn cursor, or else in the bottom right corner.
    const auto drawn = std::find_if(shown_.begin(), shown_.end(), IsDrawnCursor);
    const int at = drawn != shown_.end() ? static_cast<int>(drawn - shown_.begin()) : kRows * kColumns - 1;
    row = at / kColumns;
    col = at % kColumns;
  } else {
    leaveok(stdscr, FALSE);
  }
  wmove(stdscr, std::clamp(row, 0, std::max(0, LINES - 1)), std::clamp(col, 0, std::max(0, COLS - 1)));
}

void TerminalScreen::SetCursorPosition(int row, int col) {
  cursorRow_ = row;
  cursorCol_ = col;
  cursorVisible_ = true;
  if (!live_ || covered_) return;
  // Moved before it is shown, so it never flashes at its old place.
  PlaceCursor();
  wrefresh(stdscr);
  ApplyCursor();
}

void TerminalScreen::SetCursorSize(int scanLines) {
  cursorSize_ = std::max(1, scanLines);
  cursorVisible_ = true;
  ApplyCursor();
}

void TerminalScreen::HideCursor() {
  cursorVisible_ = false;
  ApplyCursor();
}

void TerminalScreen::ApplyCursor() {
  if (!live_ || covered_) return;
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

void TerminalScreen::ApplyCursorShapeSequence(int visibility) {
  const Curses& t = *curses_;
  if (t.shapeSequence.empty() || visibility == 0) return;
  const int shape = visibility == 2 ? kBlockShape : kUnderlineShape;
  if (shape == shownShape_) return;
  const std::string sequence = terminfo::WithParameters(t.shapeSequence, shape);
  if (sequence.empty()) return;
  WriteRaw(sequence);
  shownShape_ = shape;
}

void TerminalScreen::WriteRaw(std::string_view bytes) {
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

void TerminalScreen::Bell() {
  beep();
}

void TerminalScreen::ShowAgain() {
  live_ = true;
  covered_ = false;
  // What the terminal shows is not what ncurses thinks: send every cell.
  clearok(curscr, TRUE);
  Show(shown_.data(), kRows, kColumns);
  ApplyCursor();
}

void TerminalScreen::ShowTooSmall(std::string_view line) {
  live_ = true;
  covered_ = true;
  clearok(curscr, TRUE);
  const Curses& t = *curses_;
  std::vector<cchar_t> row(static_cast<std::size_t>(std::max(1, COLS)),
                           t.CellChar(Cell{' ', kPlainAttr}));
  for (int r = 0; r < LINES; ++r) mvwadd_wchnstr(stdscr, r, 0, row.data(), COLS);
  for (std::size_t i = 0; i < line.size(); ++i)
    row[i] = t.CellChar(Cell{static_cast<std::uint8_t>(line[i]), kPlainAttr});
  const int width = static_cast<int>(line.size());
  mvwadd_wchnstr(stdscr, std::max(0, (LINES - 1) / 2), (COLS - width) / 2, row.data(), width);
  curs_set(0);
  shownVisibility_ = 0;
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalScreen::HandOver() {
  live_ = false;
  if (shownShape_ != -1) WriteRaw(curses_->shapeReset);
  shownShape_ = shownVisibility_ = -1;
}

void TerminalScreen::WritePlain(std::string_view banner) {
  std::string bytes;
  if (curses_->colour) {
    bytes += terminfo::WithParameters(terminfo::String("setaf"), COLOR_WHITE);
    bytes += terminfo::WithParameters(terminfo::String("setab"), COLOR_BLACK);
  }
  bytes += terminfo::String("clear");
  if (!banner.empty()) bytes += curses_->PlainText(banner) + "\n";
  WriteRaw(bytes);
}

bool TerminalScreen::Colour() const {
  return curses_->colour;
}
