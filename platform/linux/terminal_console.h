// The console on a Linux terminal through ncursesw: CP437 cells shown as
// Unicode (or the line-drawing set outside UTF-8), PC colours on the
// terminal's palette, terminal keys as PC KeyCodes.
#pragma once

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/linux/key_parser.h"
#include "platform/linux/locale_text.h"

class TerminalConsole : public Console {
 public:
  // The program's own terminal: standard input and output.
  TerminalConsole();
  // Another terminal (a pseudo-terminal in the tests and the benchmark).
  TerminalConsole(std::FILE* in, std::FILE* out);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Takes over the terminal; false with a one-line `error` (nothing shown)
  // when it is not a terminal, is smaller than 80 x 25 or cannot be driven.
  bool Start(std::string& error);
  // Gives the terminal back as it was. Safe to call again, and at exit.
  void Stop();

  void ShowScreen(const Cell* cells, int rows, int cols, bool snow) override;
  void SetCursorPosition(int row, int col) override;
  void SetCursorShape(int first, int last) override;
  void HideCursor() override;
  // The cursor shapes come from an 8-line cell.
  int CellHeight() override { return kCellHeight; }
  void Bell() override;
  KeyCode ReadKey() override;
  void WaitForKey(int ms, int alsoDescriptor) override;
  bool InputEnded() const override { return inputEnded_; }
  bool TakeResize() override;
  bool HasColours() override;
  void Suspend(std::string_view banner) override;
  void Resume() override;
  // The terminal's charset is the locale's.
  std::string TerminalText(std::string_view text, TextCharset from) override {
    return from == TextCharset::kCp437 ? Cp437ToLocale(text) : Utf8ToLocale(text);
  }

  static constexpr int kCellHeight = 8;
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // The start-up check of the terminal's size: empty when it fits, else
  // the error to print.
  static std::string SizeError(int rows, int columns);
  // The one line shown instead of the desk while the terminal is smaller
  // than 80 x 25, cut to `columns`.
  static std::string TooSmallLine(int rows, int columns);

  // Notes the program's terminal (standard input) as it is before Start,
  // for RestoreAfterCrash.
  static void RememberTerminalState();
  // Puts the program's terminal back as RememberTerminalState found it:
  // modes, colours, cursor and the normal screen. Uses only calls that are
  // safe inside a signal handler, for the crash handlers.
  static void RestoreAfterCrash();
  // Clears standard output when it is a terminal (before the usage text,
  // as on the console the program was made for); a redirected output stays
  // plain lines.
  static void ClearPlainTerminal();

 private:
  struct Terminal;  // the ncurses side, kept out of this header

  bool CheckTerminal(std::string& error);
  int TakeInput();
  void AnswerResize();
  void PaintForSize();
  void ShowTooSmall();
  void KeepShown(const Cell* cells, int rows, int cols);
  void ApplyCursor();
  void ApplyCursorShapeSequence(int visibility);
  void PlaceCursor();
  void WriteRaw(std::string_view bytes);
  bool ResizeToTerminal();

  std::FILE* in_;
  std::FILE* out_;
  std::unique_ptr<Terminal> terminal_;
  KeyParser parser_;
  bool started_ = false;
  bool suspended_ = false;
  bool resized_ = false;
  bool tooSmall_ = false;  // the desk is hidden behind the too-small line
  bool inputEnded_ = false;
  // The 25 x 80 picture last given, to show again when the terminal is
  // large enough after being too small.
  std::vector<Cell> shown_;
  struct sigaction savedStop_ {};   // SIGTSTP's handling while another program runs
  struct sigaction savedWinch_ {};  // SIGWINCH's handling before Start
  int cursorRow_ = 0;               // zero-based
  int cursorCol_ = 0;
  bool cursorVisible_ = true;
  int cursorSize_ = 2;
  int shownVisibility_ = -1;  // what curs_set was last given; -1 unknown
  int shownShape_ = -1;       // the shape sequence last sent; -1 none
};
