// The screen writer's reckoning: it remembers what the terminal shows (each
// cell, where the cursor is, the colours last set) and turns a new picture
// into the bytes that change only what differs: the cheapest cursor move to
// each run of changed cells, one combined colour sequence where the colour
// changes and none where it stays, an erase for trailing blanks where the
// terminal's erase keeps the background, a repeat for a run of the same
// cell where the terminal has one, and nothing at the end of a frame.
// It sends no sequence the terminal's description does not declare. Pure:
// capabilities and pictures in, bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/linux/terminal_capabilities.h"

// Where the cursor should be and how it should look after a frame.
struct CursorWish {
  bool visible = false;
  bool veryVisible = false;  // the insert cursor: a block where the terminal can
  int row = 0, col = 0;      // zero-based, on the terminal
};

class ScreenWriter {
 public:
  // `utf8`: glyphs as UTF-8, else ASCII look-alikes and the line-drawing
  // set. `colour`: PC colours, else normal, bright, reverse and invisible.
  ScreenWriter(TerminalCapabilities caps, bool utf8, bool colour);

  // The terminal is `rows` x `cols` and shows nothing known: the next frame
  // clears it and sends every cell that is not a plain blank.
  void Reset(int rows, int cols);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  // The bytes that make the terminal show `picture` (Rows() x Cols() cells,
  // row after row) with the cursor as `cursor` asks.
  std::string Frame(const std::vector<Cell>& picture, const CursorWish& cursor);

  // Into the desk's screen (its own screen, keypad keys, eight-bit input)
  // and out of it (the terminal's attributes, cursor and screen back).
  std::string Enter() const;
  std::string Leave() const;
  // The terminal as another program gets it: light grey on black, cleared,
  // `banner` (CP437) on its first line.
  std::string Plain(std::string_view banner) const;
  std::string Bell() const { return caps_.bel; }

  // The look a PC attribute has on this terminal.
  struct Look {
    int fg = -1, bg = -1;  // the colour capability's parameter; -1 the terminal's own
    bool bold = false, blink = false, reverse = false;
    bool operator==(const Look&) const = default;
  };

 private:
  // What one terminal cell shows: a glyph and a look, each by the first
  // CP437 code or attribute that shows the same (kDefaultLook: the
  // terminal's own colours, as erasing leaves them without bce).
  struct Shown {
    std::uint8_t glyph = 0;
    std::uint16_t look = 0;
    bool known = false;
    bool operator==(const Shown&) const = default;
  };
  static constexpr std::uint16_t kDefaultLook = 256;
  // What the terminal is doing between two cells.
  struct State {
    bool cursorKnown = false;
    int row = 0, col = 0;
    int look = -1;         // a Shown look, -1 unknown
    int lineDrawing = -1;  // 1 on, 0 off, -1 unknown
    // With the cursor not known: the row whose last column it was left
    // waiting to wrap after (xenl), where a carriage return takes it to
    // the row's start; -1 none.
    int wrapRow = -1;
  };

  void SetUpGlyphs(bool utf8);
  // Whether the terminal shows the character two columns wide.
  bool ShownWide(char32_t cp) const;
  // Whether the 8-bit charset of the locale has the code's glyph itself.
  static bool ShownNatively(std::uint8_t code);
  void SetUpLooks(bool colour);
  Shown Wanted(Cell cell) const;
  std::string ColourOf(bool foreground, int colour) const;

  // Rows that show what the row below (or above) showed, as a window
  // sliding up leaves them, are scrolled into place inside a scrolling
  // region rather than written again.
  void ScrollMovedRows(const std::vector<Shown>& want, std::string& out);
  bool RowMoved(int row, int shift, const std::vector<Shown>& want) const;
  int ChangedCells(int row, const std::vector<Shown>& want) const;
  void Scroll(int first, int last, int shift, std::string& out);
  // Each row, whichever of writing or erasing its tail is shorter.
  void WriteRow(int row, const std::vector<Shown>& want, std::string& out);
  // The changed cells of `row` before `eraseFrom`, then the erase of the rest.
  std::string DrawRow(int row, int eraseFrom, const std::vector<Shown>& want, State& st) const;
  // Where the row's trailing blanks begin, if erasing them may pay; else cols_.
  int ErasableTail(int row, const std::vector<Shown>& want) const;
  // Whether erasing leaves cells showing a blank in this look.
  bool ErasesTo(int look) const;
  // Where a stretch of blanks from `col` ends, if erasing it in place is
  // shorter than writing it; else `col`.
  int ErasedStretchEnd(int row, int col, int eraseFrom, const std::vector<Shown>& want,
                       const State& st) const;
  // The repeat of the cell just drawn over the same cells after it, where
  // the terminal's `rep` says it in fewer bytes; the last column repeated.
  int RepeatRun(int row, int col, int eraseFrom, const std::vector<Shown>& want, State& st,
                std::string& out) const;
  std::string RepeatTail(int times) const;
  // A run of shading or a single line in UTF-8, written in the line-drawing
  // set where the terminal's shows the same glyph and that is shorter; the
  // column after the run, or `col`.
  int LineDrawingRun(int row, int col, int eraseFrom, const std::vector<Shown>& want, State& st,
                     std::string& out) const;
  // The end of the run of cells like the one at `col`, short of the
  // bottom-right cell, and how many of them change.
  int RunEnd(int row, int col, int eraseFrom, const std::vector<Shown>& want, int& changed) const;
  bool BottomRightWritable() const;
  std::string DrawCell(int row, int col, Shown cell, State& st) const;
  void LeftAtRowEnd(State& st) const;
  std::string DrawBottomRight(int row, const std::vector<Shown>& want, State& st) const;
  std::string Glyph(Shown cell, State& st) const;
  std::string LookChange(State& st, int look) const;
  // The ways from one row (column) to another the terminal has.
  std::vector<std::string> VerticalMoves(int from, int to) const;
  std::vector<std::string> HorizontalMoves(int from, int to) const;
  // The cheapest way from where the cursor is to row, col.
  std::string Move(const State& st, int row, int col, const std::vector<Shown>& want) const;
  std::optional<std::string> Rewrite(const State& st, int row, int col,
                                     const std::vector<Shown>& want) const;
  std::string CursorAtEnd(const CursorWish& cursor, const std::vector<Shown>& want);

  TerminalCapabilities caps_;
  int rows_ = 0, cols_ = 0;
  bool cleared_ = false;  // false: the next frame starts by clearing
  std::vector<Shown> shown_;
  State st_;
  int visibility_ = -1;  // 0 hidden, 1 normal, 2 very visible, -1 unknown
  int shape_ = -1;       // the shape last sent, -1 the terminal's own
  bool lineDrawingUsed_ = false;
  // `rep` is the character followed by a part of its own: that part alone
  // repeats the character just written.
  bool repeatUsable_ = false;
  // In UTF-8, the line-drawing character that shows the same glyph (0: none).
  std::array<char, 256> lineTwin_{};

  std::array<std::string, 256> glyph_;
  std::array<bool, 256> glyphInLineDrawing_{};
  std::array<std::uint8_t, 256> sameGlyph_{};
  std::array<Look, 257> look_;
  std::array<std::uint16_t, 257> sameLook_{};
  std::array<bool, 256> invisible_{};
};
