// What the terminal's description declares that the screen writer may use:
// cursor movement, erasing, margins, attributes and colours, line drawing,
// the cursor's look, and the strings that enter and leave the desk's
// screen. Plain strings, so the writer can be tested with any set of them.
#pragma once

#include <array>
#include <string>

struct TerminalCapabilities {
  // Cursor movement; parametrised ones as templates for
  // terminfo::WithParameters. Empty: the terminal lacks it.
  std::string cup, home, cr;
  std::string hpa, vpa;            // to a column, to a row
  std::string cuf, cub, cud, cuu;  // right, left, down, up by n
  std::string cuf1, cub1, cud1, cuu1;
  std::string csr;      // the scrolling region
  std::string ind, ri;  // scroll the region up (at its bottom) and down (at its top)
  // Erasing.
  std::string clear, el, ech;  // the screen, the rest of the row, n cells
  std::string rep;             // a character n times
  bool bce = false;            // erasing fills with the current background
  // The right margin: `am` wraps after the last column; with `xenl` the
  // wrap waits for the next character, so the bottom-right cell is safe.
  bool am = false, xenl = false;
  std::string smam, rmam, smir, rmir, ich1;
  // Attributes and colours. setaf/setab take ANSI colour numbers, setf/setb
  // (older terminals) the PC's own order.
  std::string sgr0, bold, blink, rev;
  std::string setaf, setab, setf, setb;
  int colours = 0;
  // The line-drawing set: for each VT100 line character, what the terminal
  // shows it with while smacs is on (0: the terminal has none). `enacs`
  // makes the set reachable: where smacs shifts to G1 (SO), G1 is ASCII
  // until the terminal is told otherwise.
  std::string smacs, rmacs, enacs;
  std::array<char, 128> lineDrawing{};
  // The set is honoured in UTF-8 too (not on the Linux console or in GNU
  // screen, nor where the description's U8 says otherwise).
  bool lineDrawingInUtf8 = false;
  // The cursor: hidden, normal, very visible, and its shape (CSI n SP q).
  std::string civis, cnorm, cvvis, shape, shapeReset;
  // Entering and leaving the desk's screen.
  std::string smcup, rmcup, smkx, rmkx, smm;
  std::string bel;
  // Not in the description: the terminal answered that it shows the
  // characters of ambiguous width two columns wide.
  bool ambiguousWide = false;
  // Not in the description either: the terminal answered that its repeat
  // (rep) writes a multibyte character again (xterm; tmux does not).
  bool repeatsMultibyte = false;

  // From the loaded terminal description; the cursor-shape sequence also
  // for the terminal families known to take it without declaring it.
  static TerminalCapabilities FromDescription();
};
