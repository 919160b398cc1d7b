// The console on a Linux terminal: CP437 cells shown as Unicode (or the
// line-drawing set outside UTF-8), PC colours on the terminal's palette,
// terminal keys as PC KeyCodes, all through the terminal's own description
// (terminfo). Its rooms: the screen writer (terminal_screen, with the
// reckoning of terminal_writer), the input pump (terminal_input, on
// ncursesw), resize and suspend (terminal_resize) and the restore on every
// way out (terminal_restore); this class starts, stops and joins them.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/linux/locale_text.h"
#include "platform/linux/terminal_input.h"
#include "platform/linux/terminal_screen.h"

struct screen;  // ncurses' SCREEN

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
  // What to tell the user once the terminal is given back: that it ran as
  // another type than TERM names, and why; empty when it did not.
  std::string TerminalTypeNotice() const;
  // How a typed character CP437 lacks is typed (before Start): by default
  // it types nothing.
  void TypeUnknownCharactersAs(CharacterFallback fallback) {
    input_.TypeUnknownCharactersAs(std::move(fallback));
  }

  // The picture and the cursor go out together, as one write of what
  // changed, when the desk next finds no key waiting, before a pause, or
  // once it has drawn nothing for a few milliseconds (TerminalScreen::kHoldMs)
  // with no key waiting.
  void ShowScreen(const Cell* cells, int rows, int cols, bool snow) override;
  void SetCursorPosition(int row, int col) override;
  void SetCursorShape(int first, int last) override;
  void HideCursor() override;
  // The cursor shapes come from an 8-line cell.
  int CellHeight() override { return kCellHeight; }
  void Bell() override;
  KeyCode ReadKey() override;
  void Flush() override;
  void WaitForKey(int ms, int alsoDescriptor) override;
  bool InputEnded() const override { return input_.Ended(); }
  bool TakeResize() override;
  bool HasColours() override;
  void Suspend(std::string_view banner) override;
  void Resume() override;
  // The terminal's charset is the locale's.
  std::string TerminalText(std::string_view text, TextCharset from) override {
    return from == TextCharset::kCp437 ? Cp437ToLocale(text) : Utf8ToLocale(text);
  }

  static constexpr int kCellHeight = 8;
  static constexpr int kRows = TerminalScreen::kRows;
  static constexpr int kColumns = TerminalScreen::kColumns;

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

 private:
  bool CheckTerminal(std::string& error);
  // The desk's modes on the terminal, and ncurses on it to read the keys.
  bool TakeTerminal(std::string& error);
  bool OpenSession(std::string& error);
  void LetGoOfSession();
  // The restore on every way out knows this terminal while the desk has it.
  void Hold();
  // Resize and suspend, from what terminal_resize has noted.
  bool AnswerResize();
  // The too-small line for a terminal of that size; empty when the desk fits.
  static std::string TooSmallFor(int rows, int cols);

  std::FILE* in_;
  std::FILE* out_;
  // ncurses reads the keys; what it would write goes nowhere, so that the
  // screen writer is the only one to write to the terminal.
  screen* session_ = nullptr;
  std::string standIn_;  // the type the terminal is driven as, when not TERM's
  std::FILE* sessionOut_ = nullptr;
  TerminalScreen screen_;
  TerminalInput input_;
  bool started_ = false;
  bool suspended_ = false;
  bool resized_ = false;
  termios foundModes_{};                     // the terminal's modes before Start
  termios deskModes_{};                      // raw, no echo, no translation of CR and NL
  struct sigaction stopsBefore_ {};          // SIGTSTP's handling before Start
  struct sigaction windowChangesBefore_ {};  // SIGWINCH's
};
