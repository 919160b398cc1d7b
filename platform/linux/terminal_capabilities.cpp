/*
 * Builds a TerminalCapabilities from the terminfo description, and adds what the description may
 * leave out. Most fields are copied by capability name through terminfo::String, Flag and Number,
 * so the description must be loaded first. Line drawing and the cursor shape need more: they also
 * depend on the TERM and NCURSES_NO_UTF8_ACS settings, which are read afresh on each call.
 */
#include "platform/linux/terminal_capabilities.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/linux/terminfo.h"

namespace {
// Terminals known to take the cursor-style sequence (CSI n SP q) when their
// terminfo entry does not name it.
constexpr std::string_view kShapeTerminals[] = {"xterm", "tmux",  "screen",   "vte",
                                                "foot",  "kitty", "alacritty"};
constexpr const char* kShapeSequence = "\x1b[%p1%d q";
constexpr const char* kShapeDefault = "\x1b[0 q";

// Where VT100 line drawing is ignored in UTF-8, as ncurses knows it: the
// terminals that say so (U8), the Linux console and GNU screen by name,
// and wherever NCURSES_NO_UTF8_ACS asks for Unicode lines instead.
bool LineDrawingInUtf8() {
  // Only a positive U8 decides here; zero or a negative number leaves the answer to TERM.
  if (std::getenv("NCURSES_NO_UTF8_ACS") != nullptr || terminfo::Number("U8") > 0) return false;
  const char* term = std::getenv("TERM");
  const std::string_view name = term != nullptr ? term : "";
  // Prefixes take in variants: linux-16color and screen-256color answer false, tmux-256color true.
  // An unset TERM compares as an empty name and answers true.
  return name.substr(0, 5) != "linux" && name.substr(0, 6) != "screen";
}

bool KnownToTakeShapes() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  const std::string_view name = term;
  for (std::string_view known : kShapeTerminals)
    if (name.substr(0, known.size()) == known) return true;
  return false;
}
}  // namespace

TerminalCapabilities TerminalCapabilities::FromDescription() {
  using terminfo::Flag;
  using terminfo::String;
  TerminalCapabilities c;
  c.cup = String("cup"), c.home = String("home"), c.cr = String("cr");
  c.hpa = String("hpa"), c.vpa = String("vpa");
  c.cuf = String("cuf"), c.cub = String("cub"), c.cud = String("cud"), c.cuu = String("cuu");
  c.cuf1 = String("cuf1"), c.cub1 = String("cub1"), c.cud1 = String("cud1");
  c.cuu1 = String("cuu1");
  c.csr = String("csr"), c.ind = String("ind"), c.ri = String("ri");
  c.clear = String("clear"), c.el = String("el"), c.ech = String("ech");
  c.rep = String("rep");
  c.bce = Flag("bce");
  c.am = Flag("am"), c.xenl = Flag("xenl");
  c.smam = String("smam"), c.rmam = String("rmam");
  c.smir = String("smir"), c.rmir = String("rmir"), c.ich1 = String("ich1");
  c.sgr0 = String("sgr0"), c.bold = String("bold"), c.blink = String("blink");
  c.rev = String("rev");
  c.setaf = String("setaf"), c.setab = String("setab");
  c.setf = String("setf"), c.setb = String("setb");
  // A negative count becomes 0, no colours.
  c.colours = std::max(0, terminfo::Number("colors"));
  c.smacs = String("smacs"), c.rmacs = String("rmacs"), c.enacs = String("enacs");
  c.lineDrawingInUtf8 = LineDrawingInUtf8();
  const std::string pairs = String("acsc");
  // acsc is a run of pairs, VT100 character first: "q-x|" stores '-' under 'q' and '|' under 'x'.
  // An odd last byte is ignored, and an empty string leaves the table all 0.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const auto line = static_cast<unsigned char>(pairs[i]);
    // The unsigned cast and this bound keep bytes of 128 and up from indexing outside the table.
    if (line < c.lineDrawing.size()) c.lineDrawing[line] = pairs[i + 1];
  }
  c.civis = String("civis"), c.cnorm = String("cnorm"), c.cvvis = String("cvvis");
  c.shape = String("Ss"), c.shapeReset = String("Se");
  if (c.shape.empty() && KnownToTakeShapes()) c.shape = kShapeSequence;
  // Must follow the fallback above, so that a shape taken from either source has a way back.
  if (!c.shape.empty() && c.shapeReset.empty()) c.shapeReset = kShapeDefault;
  c.smcup = String("smcup"), c.rmcup = String("rmcup");
  c.smkx = String("smkx"), c.rmkx = String("rmkx"), c.smm = String("smm");
  c.bel = String("bel");
  return c;
}
