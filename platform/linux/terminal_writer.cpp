#include "platform/linux/terminal_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <utility>

#include "codes/cp437.h"
#include "platform/linux/ambiguous_width.h"
#include "platform/linux/terminal_locale.h"
#include "platform/linux/terminfo.h"

namespace {

// What lies outside the desk, and what the terminal is cleared to: light
// grey on black, as the PC prints.
constexpr std::uint8_t kPlainAttr = 7;
// PC colour numbers swap red and blue against the terminal's (ANSI) ones.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kAnsiWhite = 7, kAnsiBlack = 0, kPcWhite = 7, kPcBlack = 0;
// Up to this many one-step moves are tried before the counted ones.
constexpr int kMostSteps = 4;
// Scrolling costs some 25 bytes and the row it uncovers: worth it from this
// many changed cells in rows that moved.
constexpr int kLeastScrolledCells = 60;
constexpr int kBlockShape = 1, kUnderlineShape = 3;  // blinking, like the PC's

// Outside UTF-8 the box and block characters come from the terminal's
// line-drawing set; double lines take the single line of the same shape.
struct CodeLine {
  std::uint8_t code;
  char line;  // the VT100 line-drawing character
};
constexpr CodeLine kLineDrawing[] = {
    {176, 'a'}, {177, 'a'}, {178, 'a'}, {179, 'x'}, {180, 'u'}, {181, 'u'}, {182, 'u'}, {183, 'k'},
    {184, 'k'}, {185, 'u'}, {186, 'x'}, {187, 'k'}, {188, 'j'}, {189, 'j'}, {190, 'j'}, {191, 'k'},
    {192, 'm'}, {193, 'v'}, {194, 'w'}, {195, 't'}, {196, 'q'}, {197, 'n'}, {198, 't'}, {199, 't'},
    {200, 'm'}, {201, 'l'}, {202, 'v'}, {203, 'w'}, {204, 't'}, {205, 'q'}, {206, 'n'}, {207, 'v'},
    {208, 'v'}, {209, 'w'}, {210, 'w'}, {211, 'm'}, {212, 'm'}, {213, 'l'}, {214, 'l'}, {215, 'n'},
    {216, 'n'}, {217, 'j'}, {218, 'l'}, {219, '0'}, {241, 'g'}, {248, 'f'},
};

// The glyph the line-drawing set shows exactly as UTF-8 does, the medium
// shade (the title's background), so that a run of it in UTF-8 may take
// the set's one byte and its repeat, as ncurses itself draws lines in
// UTF-8. Not the lines: what reads the terminal's text back (tmux's
// capture) shows a cell from the set as its ASCII letter, and a screen
// drawn twice should read the same.
constexpr CodeLine kSameInLineDrawing[] = {{177, 'a'}};

std::string Repeated(const std::string& step, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += step;
  return out;
}

void KeepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// A select-graphic-rendition sequence: what comes before CSI, its
// parameters, what comes after the final m.
struct SgrParts {
  std::string before, parameters, after;
};

std::optional<SgrParts> SplitSgr(const std::string& sequence) {
  for (std::size_t at = sequence.rfind("\x1b["); at != std::string::npos;
       at = at == 0 ? std::string::npos : sequence.rfind("\x1b[", at - 1)) {
    std::size_t end = at + 2;
    while (end < sequence.size() &&
           (std::isdigit(static_cast<unsigned char>(sequence[end])) || sequence[end] == ';'))
      ++end;
    if (end < sequence.size() && sequence[end] == 'm')
      return SgrParts{sequence.substr(0, at), sequence.substr(at + 2, end - at - 2),
                      sequence.substr(end + 1)};
  }
  return std::nullopt;
}

// The pieces as one sequence (CSI a;b;c m) where each is a plain SGR
// sequence of the terminal's own; otherwise one after the other.
std::string MergedSgr(const std::vector<std::string>& pieces) {
  std::string plain;
  for (const std::string& p : pieces) plain += p;
  if (pieces.size() < 2) return plain;
  std::string before, parameters, after;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].empty()) continue;
    const std::optional<SgrParts> parts = SplitSgr(pieces[i]);
    if (!parts) return plain;
    // Only the first piece (the reset, with its character-set part) may
    // carry more than the sequence.
    if (i > 0 && !(parts->before.empty() && parts->after.empty())) return plain;
    if (i == 0) before = parts->before, after = parts->after;
    if (!parameters.empty()) parameters += ';';
    parameters += parts->parameters.empty() ? "0" : parts->parameters;
  }
  return before + "\x1b[" + parameters + "m" + after;
}
}  // namespace

ScreenWriter::ScreenWriter(TerminalCapabilities caps, bool utf8, bool colour)
    : caps_(std::move(caps)) {
  SetUpGlyphs(utf8);
  SetUpLooks(colour);
  if (!caps_.rep.empty()) {
    const std::string a = terminfo::WithParameters(caps_.rep, 'A', 3);
    const std::string b = terminfo::WithParameters(caps_.rep, 'B', 3);
    repeatUsable_ = a.size() > 1 && a[0] == 'A' && b[0] == 'B' && a.substr(1) == b.substr(1);
  }
  // Only a terminal whose set is VT100's own (each character shown as
  // itself), and that honours it in UTF-8.
  if (utf8 && caps_.lineDrawingInUtf8 && !caps_.smacs.empty() && !caps_.rmacs.empty()) {
    for (const CodeLine& entry : kSameInLineDrawing)
      if (caps_.lineDrawing[static_cast<unsigned char>(entry.line)] == entry.line)
        lineTwin_[entry.code] = entry.line;
  }
}

void ScreenWriter::SetUpGlyphs(bool utf8) {
  for (int code = 0; code < 256; ++code) {
    const auto u = static_cast<std::uint8_t>(code);
    glyph_[code] = std::string(1, Cp437AsciiFallback(u));
    const char32_t wide = kCp437ToUnicode[code];
    // A glyph the locale or the terminal takes as wide or unprintable would
    // shift the row; an 8-bit charset shows the glyphs it has (Latin-1 the
    // accented letters, KOI8-R the lines) as themselves.
    if (utf8 && wcwidth(static_cast<wchar_t>(wide)) == 1 && !ShownWide(wide)) {
      glyph_[code].clear();
      AppendUtf8(glyph_[code], wide);
    } else if (!utf8 && ShownNatively(u)) {
      glyph_[code] = std::string(1, static_cast<char>(std::wctob(static_cast<wint_t>(wide))));
    }
  }
  // Outside UTF-8, and for the lines a terminal would show wide.
  if ((!utf8 || caps_.ambiguousWide) && !caps_.smacs.empty() && !caps_.rmacs.empty()) {
    for (const CodeLine& entry : kLineDrawing) {
      if (utf8 && !ShownWide(kCp437ToUnicode[entry.code])) continue;
      const auto shown =
          static_cast<unsigned char>(caps_.lineDrawing[static_cast<unsigned char>(entry.line)]);
      // The terminal lacks it: the look-alike. A line-drawing set sent as
      // bytes above 127 is a PC font's (TERM=ansi): a terminal of today
      // reads those bytes in its own charset and garbles the line.
      if ((!utf8 && ShownNatively(entry.code)) || shown == 0 || shown > 127) continue;
      glyph_[entry.code] = std::string(1, static_cast<char>(shown));
      glyphInLineDrawing_[entry.code] = true;
      lineDrawingUsed_ = true;
    }
  }
  for (int code = 0; code < 256; ++code) {
    int same = 0;
    while (glyph_[same] != glyph_[code] || glyphInLineDrawing_[same] != glyphInLineDrawing_[code])
      ++same;
    sameGlyph_[code] = static_cast<std::uint8_t>(same);
  }
}

bool ScreenWriter::ShownWide(char32_t cp) const {
  return caps_.ambiguousWide && ambiguous_width::IsAmbiguous(cp);
}

bool ScreenWriter::ShownNatively(std::uint8_t code) {
  // Codes 32-126 are ASCII in every charset the desk runs in.
  return (code < 32 || code > 126) && terminal_locale::HasCharacter(kCp437ToUnicode[code]);
}

void ScreenWriter::SetUpLooks(bool colour) {
  const bool ansi = !caps_.setaf.empty() && !caps_.setab.empty();
  const bool pcOrder = !caps_.setf.empty() && !caps_.setb.empty();
  const bool useColour = colour && caps_.colours >= 8 && (ansi || pcOrder);
  const bool sixteen = caps_.colours >= 16;
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 15, bg = (a >> 4) & 7;
    Look& look = look_[a];
    look.blink = (a & 128) != 0;
    if (useColour) {
      look.fg = (ansi ? kAnsiOfPc[fg & 7] : fg & 7) + (sixteen ? fg & 8 : 0);
      look.bg = ansi ? kAnsiOfPc[bg] : bg;
      // An eight-colour terminal shows the bright half of the palette bold.
      look.bold = !sixteen && (fg & 8) != 0;
    } else {
      look.reverse = bg != 0;
      look.bold = (fg & 8) != 0;
      invisible_[a] = fg == bg;
    }
  }
  look_[kDefaultLook] = Look{};
  for (std::size_t i = 0; i < look_.size(); ++i) {
    std::size_t same = 0;
    while (!(look_[same] == look_[i])) ++same;
    sameLook_[i] = static_cast<std::uint16_t>(same);
  }
}

ScreenWriter::Shown ScreenWriter::Wanted(Cell cell) const {
  const std::uint8_t ch = invisible_[cell.attr] ? ' ' : cell.ch;
  return Shown{sameGlyph_[ch], sameLook_[cell.attr], true};
}

std::string ScreenWriter::ColourOf(bool foreground, int colour) const {
  const bool ansi = !caps_.setaf.empty() && !caps_.setab.empty();
  const std::string& set =
      foreground ? (ansi ? caps_.setaf : caps_.setf) : (ansi ? caps_.setab : caps_.setb);
  return terminfo::WithParameters(set, colour);
}

void ScreenWriter::Reset(int rows, int cols) {
  rows_ = std::max(0, rows);
  cols_ = std::max(0, cols);
  cleared_ = false;
  shown_.assign(static_cast<std::size_t>(rows_) * cols_, Shown{});
  st_ = State{};
  visibility_ = shape_ = -1;
}

std::string ScreenWriter::Frame(const std::vector<Cell>& picture, const CursorWish& cursor) {
  std::string out;
  // Hidden first, so that it does not run across the screen with the drawing.
  if (!cursor.visible && visibility_ != 0 && !caps_.civis.empty()) {
    out += caps_.civis;
    visibility_ = 0;
  }
  if (!cleared_) {
    const std::uint16_t plain = sameLook_[kPlainAttr];
    out += LookChange(st_, plain);
    out += caps_.clear;
    const std::uint16_t cleared = caps_.bce ? plain : sameLook_[kDefaultLook];
    shown_.assign(shown_.size(), Shown{sameGlyph_[' '], cleared, true});
    st_.cursorKnown = true;
    st_.row = st_.col = 0;
    cleared_ = true;
  }
  std::vector<Shown> want(shown_.size());
  for (std::size_t i = 0; i < want.size() && i < picture.size(); ++i) want[i] = Wanted(picture[i]);
  ScrollMovedRows(want, out);
  for (int row = 0; row < rows_; ++row) WriteRow(row, want, out);
  // A UTF-8 frame never leaves the line-drawing set on.
  if (!lineDrawingUsed_ && st_.lineDrawing == 1) {
    out += caps_.rmacs;
    st_.lineDrawing = 0;
  }
  out += CursorAtEnd(cursor, want);
  return out;
}

void ScreenWriter::ScrollMovedRows(const std::vector<Shown>& want, std::string& out) {
  if (caps_.csr.empty()) return;
  for (int shift : {1, -1}) {
    if ((shift > 0 ? caps_.ind : caps_.ri).empty()) continue;
    for (int row = 0; row < rows_;) {
      if (!RowMoved(row, shift, want)) {
        ++row;
        continue;
      }
      const int first = row;
      int changed = 0;
      for (; row < rows_ && RowMoved(row, shift, want); ++row) changed += ChangedCells(row, want);
      if (changed >= kLeastScrolledCells) Scroll(first, row - 1, shift, out);
    }
  }
}

// Whether `row` should show what row + shift shows now, and does not.
bool ScreenWriter::RowMoved(int row, int shift, const std::vector<Shown>& want) const {
  const int from = row + shift;
  if (from < 0 || from >= rows_) return false;
  const auto wanted = want.begin() + static_cast<std::ptrdiff_t>(row) * cols_;
  const auto there = shown_.begin() + static_cast<std::ptrdiff_t>(from) * cols_;
  const auto here = shown_.begin() + static_cast<std::ptrdiff_t>(row) * cols_;
  // A row an earlier scroll uncovered is written whole: scrolling it again
  // would only uncover the next one (a cascade down a uniform background).
  if (!here->known) return false;
  return std::equal(wanted, wanted + cols_, there) && !std::equal(wanted, wanted + cols_, here);
}

int ScreenWriter::ChangedCells(int row, const std::vector<Shown>& want) const {
  int changed = 0;
  for (int col = 0; col < cols_; ++col) {
    const std::size_t at = static_cast<std::size_t>(row) * cols_ + col;
    if (!(shown_[at] == want[at])) ++changed;
  }
  return changed;
}

void ScreenWriter::Scroll(int first, int last, int shift, std::string& out) {
  // Rows first..last take what the rows `shift` away show; the row the
  // scroll uncovers, at the region's other end, is written afterwards.
  const int top = shift > 0 ? first : first + shift;
  const int bottom = shift > 0 ? last + shift : last;
  out += terminfo::WithParameters(caps_.csr, top, bottom);
  // Setting the region leaves the cursor anywhere.
  st_.cursorKnown = false;
  st_.wrapRow = -1;
  const int at = shift > 0 ? bottom : top;
  out += Move(st_, at, 0, shown_);
  out += shift > 0 ? caps_.ind : caps_.ri;
  out += terminfo::WithParameters(caps_.csr, 0, rows_ - 1);
  st_.cursorKnown = false;
  st_.wrapRow = -1;
  const auto row = [this](int r) {
    return shown_.begin() + static_cast<std::ptrdiff_t>(r) * cols_;
  };
  if (shift > 0) {
    std::copy(row(top + 1), row(bottom + 1), row(top));
  } else {
    std::copy_backward(row(top), row(bottom), row(bottom + 1));
  }
  // What the uncovered row shows depends on the terminal: it is written whole.
  std::fill(row(at), row(at) + cols_, Shown{});
}

void ScreenWriter::WriteRow(int row, const std::vector<Shown>& want, std::string& out) {
  const std::size_t first = static_cast<std::size_t>(row) * cols_;
  if (std::equal(want.begin() + first, want.begin() + first + cols_, shown_.begin() + first))
    return;
  State written = st_;
  std::string bytes = DrawRow(row, cols_, want, written);
  int eraseFrom = ErasableTail(row, want);
  if (eraseFrom < cols_) {
    State erased = st_;
    std::string erasing = DrawRow(row, eraseFrom, want, erased);
    if (erasing.size() < bytes.size()) {
      bytes = std::move(erasing);
      written = erased;
    } else {
      eraseFrom = cols_;
    }
  }
  out += bytes;
  st_ = written;
  for (int col = 0; col < cols_; ++col) {
    Shown& cell = shown_[first + col];
    if (col >= eraseFrom) {
      const Shown blank = want[first + col];
      cell = Shown{blank.glyph, caps_.bce ? blank.look : sameLook_[kDefaultLook], true};
    } else if (!(row == rows_ - 1 && col == cols_ - 1) || BottomRightWritable()) {
      cell = want[first + col];
    }
  }
}

int ScreenWriter::ErasableTail(int row, const std::vector<Shown>& want) const {
  if (caps_.el.empty() || cols_ == 0) return cols_;
  const std::size_t first = static_cast<std::size_t>(row) * cols_;
  const Shown last = want[first + cols_ - 1];
  if (last.glyph != sameGlyph_[' '] || !ErasesTo(last.look)) return cols_;
  int tail = cols_ - 1;
  while (tail > 0 && want[first + tail - 1] == last) --tail;
  for (int col = tail; col < cols_; ++col)
    if (!(shown_[first + col] == want[first + col])) return tail;
  return cols_;
}

bool ScreenWriter::ErasesTo(int look) const {
  // Erased cells take the current background with bce, the terminal's own
  // colours without; reverse video is not erased into.
  return caps_.bce ? !look_[look].reverse : sameLook_[look] == sameLook_[kDefaultLook];
}

int ScreenWriter::ErasedStretchEnd(int row, int col, int eraseFrom, const std::vector<Shown>& want,
                                   const State& st) const {
  const std::size_t first = static_cast<std::size_t>(row) * cols_;
  const Shown blank = want[first + col];
  if (caps_.ech.empty() || blank.glyph != sameGlyph_[' '] || !ErasesTo(blank.look)) return col;
  int end = col;
  while (end < eraseFrom && want[first + end] == blank) ++end;
  // Erasing leaves the cursor where it was; writing the blanks moves it on.
  int next = end;
  while (next < eraseFrom && shown_[first + next] == want[first + next]) ++next;
  State written{true, row, end, blank.look, st.lineDrawing};
  State erased{true, row, col, blank.look, st.lineDrawing};
  std::size_t writing = static_cast<std::size_t>(end - col);
  if (repeatUsable_ && end - col > 1)
    writing = std::min(writing, 1 + RepeatTail(end - col - 1).size());
  std::size_t erasing = terminfo::WithParameters(caps_.ech, end - col).size();
  if (next < eraseFrom) {
    writing += Move(written, row, next, want).size();
    erasing += Move(erased, row, next, want).size();
  }
  return erasing < writing ? end : col;
}

int ScreenWriter::RunEnd(int row, int col, int eraseFrom, const std::vector<Shown>& want,
                         int& changed) const {
  const std::size_t first = static_cast<std::size_t>(row) * cols_;
  const Shown cell = want[first + col];
  // The bottom-right cell is never written by a repeat: it could scroll.
  const int last = row == rows_ - 1 ? cols_ - 1 : cols_;
  int end = col + 1;
  changed = 0;
  for (; end < std::min(eraseFrom, last) && want[first + end] == cell; ++end)
    if (!(shown_[first + end] == cell)) ++changed;
  return end;
}

int ScreenWriter::RepeatRun(int row, int col, int eraseFrom, const std::vector<Shown>& want,
                            State& st, std::string& out) const {
  if (!repeatUsable_) return col;
  const Shown cell = want[static_cast<std::size_t>(row) * cols_ + col];
  // A multibyte glyph only where the terminal said it repeats one: tmux,
  // taking a description that declares rep, repeats nothing after a
  // multibyte character.
  const std::string& glyph = glyph_[cell.glyph];
  if (!caps_.repeatsMultibyte && (glyph.size() != 1 || static_cast<unsigned char>(glyph[0]) > 127))
    return col;
  int changed = 0;
  const int end = RunEnd(row, col, eraseFrom, want, changed);
  const int times = end - col - 1;
  if (times == 0) return col;
  const std::string tail = RepeatTail(times);
  if (tail.size() >= static_cast<std::size_t>(changed) * glyph.size()) return col;
  out += tail;
  st.col = end;
  // After the last column the cursor waits to wrap, or has wrapped.
  if (st.col >= cols_) LeftAtRowEnd(st);
  return end - 1;
}

int ScreenWriter::LineDrawingRun(int row, int col, int eraseFrom, const std::vector<Shown>& want,
                                 State& st, std::string& out) const {
  const Shown cell = want[static_cast<std::size_t>(row) * cols_ + col];
  const char twin = lineTwin_[cell.glyph];
  if (twin == 0 || (row == rows_ - 1 && col == cols_ - 1)) return col;
  int changed = 0;
  const int end = RunEnd(row, col, eraseFrom, want, changed);
  const int times = end - col - 1;
  if (times == 0) return col;
  State after = st;
  after.cursorKnown = true;
  after.row = row;
  after.col = col;
  std::string run = LookChange(after, cell.look);
  // The set stays on after the run, for the next run of the frame; the
  // next other glyph, or the frame's end, turns it off.
  if (after.lineDrawing != 1) run += caps_.smacs;
  run += twin;
  run += repeatUsable_ && times > 0 ? RepeatTail(times) : std::string(times, twin);
  // The run as UTF-8: the first cell and those after it that change.
  State plain = st;
  const std::size_t look = LookChange(plain, cell.look).size();
  if (run.size() >= look + (static_cast<std::size_t>(changed) + 1) * glyph_[cell.glyph].size())
    return col;
  out += run;
  st = after;
  st.lineDrawing = 1;
  st.col = end;
  if (st.col >= cols_) LeftAtRowEnd(st);
  return end;
}

std::string ScreenWriter::RepeatTail(int times) const {
  return terminfo::WithParameters(caps_.rep, 'A', times + 1).substr(1);
}

bool ScreenWriter::BottomRightWritable() const {
  return !caps_.am || caps_.xenl || (!caps_.rmam.empty() && !caps_.smam.empty()) ||
         (cols_ >= 2 && (!caps_.ich1.empty() || (!caps_.smir.empty() && !caps_.rmir.empty())));
}

std::string ScreenWriter::DrawRow(int row, int eraseFrom, const std::vector<Shown>& want,
                                  State& st) const {
  std::string out;
  const std::size_t first = static_cast<std::size_t>(row) * cols_;
  for (int col = 0; col < eraseFrom; ++col) {
    if (shown_[first + col] == want[first + col]) continue;
    if (const int end = ErasedStretchEnd(row, col, eraseFrom, want, st); end > col) {
      out += Move(st, row, col, want);
      st = State{true, row, col, st.look, st.lineDrawing};
      out += LookChange(st, want[first + col].look);
      out += terminfo::WithParameters(caps_.ech, end - col);
      col = end - 1;
      continue;
    }
    if (row == rows_ - 1 && col == cols_ - 1) {
      out += DrawBottomRight(row, want, st);
      continue;
    }
    out += Move(st, row, col, want);
    if (const int end = LineDrawingRun(row, col, eraseFrom, want, st, out); end > col) {
      col = end - 1;
      continue;
    }
    out += DrawCell(row, col, want[first + col], st);
    col = RepeatRun(row, col, eraseFrom, want, st, out);
  }
  if (eraseFrom < cols_) {
    out += Move(st, row, eraseFrom, want);
    st = State{true, row, eraseFrom, st.look, st.lineDrawing};
    out += LookChange(st, want[first + eraseFrom].look);
    out += caps_.el;
  }
  return out;
}

std::string ScreenWriter::DrawCell(int row, int col, Shown cell, State& st) const {
  st.cursorKnown = true;
  st.row = row;
  st.col = col;
  std::string out = LookChange(st, cell.look);
  out += Glyph(cell, st);
  if (++st.col >= cols_) LeftAtRowEnd(st);
  return out;
}

void ScreenWriter::LeftAtRowEnd(State& st) const {
  // After the last column the cursor waits to wrap (xenl), or has wrapped.
  st.cursorKnown = false;
  st.wrapRow = caps_.xenl && st.row < rows_ - 1 ? st.row : -1;
}

std::string ScreenWriter::DrawBottomRight(int row, const std::vector<Shown>& want,
                                          State& st) const {
  const int col = cols_ - 1;
  const std::size_t at = static_cast<std::size_t>(row) * cols_ + col;
  // Writing the last cell of a terminal that wraps at once would scroll it.
  const bool wrapsAtOnce = caps_.am && !caps_.xenl;
  const bool marginOff = !caps_.rmam.empty() && !caps_.smam.empty();
  if (!wrapsAtOnce || marginOff) {
    std::string out = Move(st, row, col, want);
    if (wrapsAtOnce) out += caps_.rmam;
    out += DrawCell(row, col, want[at], st);
    if (wrapsAtOnce) out += caps_.smam;
    return out;
  }
  if (!BottomRightWritable()) return {};  // left as it is: nothing can reach it
  // The last glyph one cell to the left, then the one before it inserted in
  // front, which pushes the last one into its place.
  std::string out = Move(st, row, col - 1, want);
  out += DrawCell(row, col - 1, want[at], st);
  out += Move(st, row, col - 1, want);
  st.col = col - 1;
  out += LookChange(st, want[at - 1].look);
  const bool insertMode = !caps_.smir.empty() && !caps_.rmir.empty();
  out += insertMode ? caps_.smir : caps_.ich1;
  out += Glyph(want[at - 1], st);
  if (insertMode) out += caps_.rmir;
  st.col = col;
  return out;
}

std::string ScreenWriter::Glyph(Shown cell, State& st) const {
  std::string out;
  // In UTF-8 the set is on only after a run of LineDrawingRun; a blank is
  // the same in it (it changes only 0x5F-0x7E).
  const bool sameInSet = !lineDrawingUsed_ && glyph_[cell.glyph] == " ";
  if (lineDrawingUsed_ || (st.lineDrawing == 1 && !sameInSet)) {
    const int wanted = glyphInLineDrawing_[cell.glyph] ? 1 : 0;
    if (st.lineDrawing != wanted) out += wanted == 1 ? caps_.smacs : caps_.rmacs;
    st.lineDrawing = wanted;
  }
  return out + glyph_[cell.glyph];
}

std::string ScreenWriter::LookChange(State& st, int look) const {
  if (st.look == look) return {};
  const Look& to = look_[look];
  Look from = st.look >= 0 ? look_[st.look] : Look{};
  // Attributes go off, and colours back to the terminal's own, only by a reset.
  const bool reset = st.look < 0 || (from.bold && !to.bold) || (from.blink && !to.blink) ||
                     (from.reverse && !to.reverse) || (from.fg >= 0 && to.fg < 0) ||
                     (from.bg >= 0 && to.bg < 0);
  std::vector<std::string> pieces;
  if (reset) {
    pieces.push_back(caps_.sgr0);
    from = Look{};
    // The reset may take the line-drawing set away with the attributes.
    const bool offToo = caps_.sgr0.find(caps_.rmacs) != std::string::npos;
    if (lineDrawingUsed_)
      st.lineDrawing = offToo ? 0 : -1;
    else if (st.lineDrawing == 1 && offToo)
      st.lineDrawing = 0;
  }
  if (to.bold && !from.bold) pieces.push_back(caps_.bold);
  if (to.blink && !from.blink) pieces.push_back(caps_.blink);
  if (to.reverse && !from.reverse) pieces.push_back(caps_.rev);
  if (to.fg != from.fg) pieces.push_back(ColourOf(true, to.fg));
  if (to.bg != from.bg) pieces.push_back(ColourOf(false, to.bg));
  st.look = look;
  return MergedSgr(pieces);
}

std::vector<std::string> ScreenWriter::VerticalMoves(int from, int to) const {
  const int down = to - from;
  if (down == 0) return {std::string()};
  std::vector<std::string> ways;
  const std::string& one = down > 0 ? caps_.cud1 : caps_.cuu1;
  const std::string& many = down > 0 ? caps_.cud : caps_.cuu;
  if (!one.empty() && std::abs(down) <= kMostSteps) ways.push_back(Repeated(one, std::abs(down)));
  if (!many.empty()) ways.push_back(terminfo::WithParameters(many, std::abs(down)));
  if (!caps_.vpa.empty()) ways.push_back(terminfo::WithParameters(caps_.vpa, to));
  return ways;
}

std::vector<std::string> ScreenWriter::HorizontalMoves(int from, int to) const {
  const int right = to - from;
  if (right == 0) return {std::string()};
  std::vector<std::string> ways;
  const std::string& one = right > 0 ? caps_.cuf1 : caps_.cub1;
  const std::string& many = right > 0 ? caps_.cuf : caps_.cub;
  if (!one.empty() && std::abs(right) <= kMostSteps) ways.push_back(Repeated(one, std::abs(right)));
  if (!many.empty()) ways.push_back(terminfo::WithParameters(many, std::abs(right)));
  if (!caps_.hpa.empty()) ways.push_back(terminfo::WithParameters(caps_.hpa, to));
  return ways;
}

std::string ScreenWriter::Move(const State& st, int row, int col,
                               const std::vector<Shown>& want) const {
  if (st.cursorKnown && st.row == row && st.col == col) return {};
  std::string best = terminfo::WithParameters(caps_.cup, row, col);
  if (row == 0 && col == 0 && !caps_.home.empty()) KeepShorter(best, caps_.home);
  if (!st.cursorKnown) {
    if (st.wrapRow >= 0 && !caps_.cr.empty()) {
      const std::vector<std::string> fromLeft = HorizontalMoves(0, col);
      for (const std::string& v : VerticalMoves(st.wrapRow, row))
        for (const std::string& h : fromLeft) KeepShorter(best, caps_.cr + v + h);
    }
    return best;
  }
  // Down or up, then along the row, from where the cursor is or from the
  // row's start after a carriage return.
  const std::vector<std::string> fromHere = HorizontalMoves(st.col, col);
  const std::vector<std::string> fromLeft = HorizontalMoves(0, col);
  for (const std::string& v : VerticalMoves(st.row, row)) {
    for (const std::string& h : fromHere) KeepShorter(best, v + h);
    if (!caps_.cr.empty())
      for (const std::string& h : fromLeft) KeepShorter(best, caps_.cr + v + h);
  }
  if (row == st.row) {
    if (std::optional<std::string> again = Rewrite(st, row, col, want)) KeepShorter(best, *again);
  }
  return best;
}

std::optional<std::string> ScreenWriter::Rewrite(const State& st, int row, int col,
                                                 const std::vector<Shown>& want) const {
  // Writing the cells between again moves as well, where they already show
  // what they should in the look and character set now set.
  if (col <= st.col || st.look < 0) return std::nullopt;
  std::string out;
  for (int c = st.col; c < col; ++c) {
    const std::size_t at = static_cast<std::size_t>(row) * cols_ + c;
    const Shown cell = want[at];
    if (!(shown_[at] == cell) || cell.look != st.look) return std::nullopt;
    if ((lineDrawingUsed_ || st.lineDrawing == 1) &&
        st.lineDrawing != (glyphInLineDrawing_[cell.glyph] ? 1 : 0))
      return std::nullopt;
    out += glyph_[cell.glyph];
  }
  return out;
}

std::string ScreenWriter::CursorAtEnd(const CursorWish& cursor, const std::vector<Shown>& want) {
  if (!cursor.visible || rows_ == 0 || cols_ == 0) return {};
  const int row = std::clamp(cursor.row, 0, rows_ - 1);
  const int col = std::clamp(cursor.col, 0, cols_ - 1);
  std::string out = Move(st_, row, col, want);
  st_.cursorKnown = true;
  st_.row = row;
  st_.col = col;
  const int wanted = cursor.veryVisible ? 2 : 1;
  if (visibility_ != wanted) {
    // Some terminals' "very visible" string only changes the look and does
    // not undo a hidden cursor (tmux's is \E[34l alone): shown first.
    if (wanted == 1 || visibility_ != 1 || caps_.cvvis.empty()) out += caps_.cnorm;
    if (wanted == 2) out += caps_.cvvis;
    visibility_ = wanted;
  }
  const int shape = wanted == 2 ? kBlockShape : kUnderlineShape;
  if (!caps_.shape.empty() && shape != shape_) {
    out += terminfo::WithParameters(caps_.shape, shape);
    shape_ = shape;
  }
  return out;
}

std::string ScreenWriter::Enter() const {
  std::string out = caps_.smcup;
  if (rows_ > 0) out += terminfo::WithParameters(caps_.csr, 0, rows_ - 1);
  out += caps_.rmir;
  if (caps_.am) out += caps_.smam;
  // Before any line drawing; again on each return, as another program may
  // have set the charsets its own way meanwhile.
  if (lineDrawingUsed_) out += caps_.enacs;
  return out + caps_.smkx + caps_.smm;
}

std::string ScreenWriter::Leave() const {
  std::string out = caps_.sgr0 + caps_.clear + caps_.cnorm;
  if (!caps_.shape.empty()) out += caps_.shapeReset;
  return out + caps_.rmkx + caps_.rmcup;
}

std::string ScreenWriter::Plain(std::string_view banner) const {
  std::string out;
  if (look_[kPlainAttr].fg >= 0) {
    const bool ansi = !caps_.setaf.empty();
    out += ColourOf(true, ansi ? kAnsiWhite : kPcWhite);
    out += ColourOf(false, ansi ? kAnsiBlack : kPcBlack);
  }
  out += caps_.clear;
  if (banner.empty()) return out;
  for (char c : banner) {
    const auto code = static_cast<std::uint8_t>(c);
    // Plain text: never the line-drawing set.
    if (glyphInLineDrawing_[code])
      out += Cp437AsciiFallback(code);
    else
      out += glyph_[code];
  }
  return out + "\n";
}
