// Characters whose width a terminal chooses: Unicode calls them "ambiguous"
// (the box lines, the shades and blocks, the arrows, Greek and some
// accented letters), and a terminal set up for East Asian text shows them
// two columns wide, which would wrap every row of the desk. The desk asks
// the terminal at start, as other full-screen programs do.
#pragma once

#include <string>

namespace ambiguous_width {

// How long the terminal gets to answer: a terminal that never does costs
// the desk no more at start.
inline constexpr int kAnswerWaitMs = 250;

// Whether the character's width is the terminal's choice (of those CP437
// has; others answer false).
bool IsAmbiguous(char32_t cp);

struct Answers {
  bool ambiguousWide = false;     // the character took two columns
  bool repeatsMultibyte = false;  // the repeat (rep) wrote it again
};

// Writes one ambiguous character at the start of the row, asks where the
// cursor is (`report`, the terminal's u7) and reads the answer; with
// `repeatOnce` (rep for one more), repeats the character and asks again,
// as tmux repeats nothing after a multibyte character. The row is erased
// again with `eraseRow` (el). Bytes that came meanwhile and are not an
// answer (typed keys) are added to `early`, in order.
Answers AskTerminal(int in, int out, const std::string& report, const std::string& eraseRow,
                    const std::string& repeatOnce, std::string& early, int waitMs = kAnswerWaitMs);

}  // namespace ambiguous_width
