// The text display and keyboard as the program sees them: a grid of CP437
// cells with PC attribute bytes, a hardware cursor with a scan-line shape,
// and keys as KeyCodes with PC scan codes. The Linux implementation sits on
// ncursesw (platform/linux/terminal_console.h); the tests use a fake.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codes/key_codes.h"

// One character cell: a code page 437 character and an attribute byte
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

// What a text handed to another program is written in: the desk's own
// CP437, or UTF-8 (the help document).
enum class TextCharset { kCp437, kUtf8 };

class Console {
 public:
  virtual ~Console() = default;

  // Puts the image on the display, row after row; only rows 1-25 and
  // columns 1-80 are shown. A console without a retrace ignores `snow`.
  virtual void ShowScreen(const Cell* cells, int rows, int cols, bool snow) = 0;
  virtual void SetCursorPosition(int row, int col) = 0;  // one-based
  // Shows the cursor from scan line `first` to `last` of the cell.
  virtual void SetCursorShape(int first, int last) = 0;
  virtual void HideCursor() = 0;
  // Scan lines per character cell.
  virtual int CellHeight() = 0;
  virtual void Bell() = 0;
  // Sends what was drawn to the display now (before a pause); a console
  // that shows each image at once has nothing to do.
  virtual void Flush() {}

  // The next key, or the empty text when none has come; it does not wait.
  virtual KeyCode ReadKey() = 0;
  // Sleeps until a key may be there for ReadKey, for at most `ms`; input on
  // `alsoDescriptor` (unless -1), a resize, a signal or the end of the
  // terminal's input end the sleep too. A console that cannot wait returns
  // at once.
  virtual void WaitForKey(int /*ms*/, int /*alsoDescriptor*/) {}
  // True once the terminal's input has ended for good (it was hung up or
  // closed): nothing more will come from it.
  virtual bool InputEnded() const { return false; }

  // True once after the terminal changed size; the caller repaints.
  virtual bool TakeResize() = 0;

  // Whether the display shows colours (false also when NO_COLOR is set).
  virtual bool HasColours() = 0;

  // Hands the terminal to another program: normal mode, white on black, the
  // display cleared and `banner` (may be empty) on its first line.
  virtual void Suspend(std::string_view banner) = 0;
  // Takes the terminal back after Suspend; the caller repaints.
  virtual void Resume() = 0;

  // `text` as the terminal's own charset spells it, for a program the desk
  // hands the terminal to (the viewer): control codes stay control codes,
  // and a character the charset lacks becomes an ASCII look-alike.
  virtual std::string TerminalText(std::string_view text, TextCharset from) = 0;
};
