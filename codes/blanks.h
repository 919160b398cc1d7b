// Fixed-width fields filled out with blanks: the directory's records, the
// call log's columns and the setup screen's values are all laid out so.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Pads `text` with blanks or cuts it to `width`.
std::string PadCut(std::string_view text, std::size_t width);
// `text` without trailing blanks.
std::string TrimRight(std::string_view text);
