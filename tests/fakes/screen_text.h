// The fake display as a person sees it, for comparing with a text picture.
#pragma once

#include <string>

#include "codes/cp437.h"
#include "fakes/fakes.h"

// Rows `fromRow`-`toRow` and columns `left`-`right` of the display in UTF-8,
// one line a row, each with its trailing blanks cut.
inline std::string ScreenText(const FakeConsole& console, int fromRow, int toRow, int left,
                              int right) {
  std::string picture;
  for (int row = fromRow; row <= toRow; ++row) {
    std::string line = Cp437GlyphsToUtf8(console.Text(row, left, right - left + 1));
    line.erase(line.find_last_not_of(' ') + 1);
    picture += line + "\n";
  }
  return picture;
}
