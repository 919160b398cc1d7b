// The screen writer: the desk's 25 x 80 CP437 picture on the terminal, with
// PC colours on the terminal's palette, and the hardware cursor's place,
// look and visibility. It keeps the picture last given, so the desk comes
// back whole after the terminal was too small or lent to another program.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

class TerminalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  explicit TerminalScreen(std::FILE* out);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Once ncurses runs on the terminal: colours, glyphs and cursor shapes.
  void Begin(bool utf8);
  // Before the terminal is given back for good: the terminal's own cursor,
  // the screen cleared.
  void End();
  // What takes the terminal out of the desk's screen, for a way out that
  // cannot run End (a crash).
  std::string LeaveSequence() const;

  // Keeps the picture and shows it, unless the desk is covered.
  void Show(const Cell* cells, int rows, int cols);
  // The cursor's place and look are kept at any time, and shown once the
  // terminal is the desk's again.
  void SetCursorPosition(int row, int col);  // zero-based
  void SetCursorSize(int scanLines);
  void HideCursor();
  void Bell();

  // Everything again, as the terminal shows nothing known (after a resize
  // or another program).
  void ShowAgain();
  // The one line instead of the desk while the terminal is too small; the
  // desk stays covered until ShowAgain.
  void ShowTooSmall(std::string_view line);
  bool Covered() const { return covered_; }

  // Another program has the terminal (until ShowAgain or ShowTooSmall):
  // the cursor's look is that program's.
  void HandOver();
  // The terminal outside the desk's screen: white on black, cleared, and
  // `banner` on its first line.
  void WritePlain(std::string_view banner);
  bool Colour() const;

 private:
  struct Curses;  // the ncurses side, kept out of this header

  void ApplyCursor();
  void ApplyCursorShapeSequence(int visibility);
  void PlaceCursor();
  void Draw(const Cell* cells, int rows, int cols);
  void WriteRaw(std::string_view bytes);

  std::FILE* out_;
  std::unique_ptr<Curses> curses_;
  bool live_ = false;     // the terminal is the desk's: between Begin and End or HandOver
  bool covered_ = false;  // the desk is hidden behind the too-small line
  // The 25 x 80 picture last given.
  std::vector<Cell> shown_;
  int cursorRow_ = 0;
  int cursorCol_ = 0;
  bool cursorVisible_ = true;
  int cursorSize_ = 2;
  int shownVisibility_ = -1;  // what curs_set was last given; -1 unknown
  int shownShape_ = -1;       // the shape sequence last sent; -1 none
};
