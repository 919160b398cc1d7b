// What the desk writes out of its directory, in every format: an entry's
// texts, and its number as other programs are given it.
#pragma once

#include <string>
#include <string_view>

// An entry's three texts in UTF-8 as the directory holds them: blanks at
// their start kept, the number with its no-prefix X.
struct ExportedEntry {
  std::string name;
  std::string number;
  std::string notes;
};

// Whether the number starts with the desk's no-prefix mark.
bool HasNoPrefixMark(std::string_view number);

// The number as other programs get it in TEL: as the modem is sent it,
// without the no-prefix X and the blanks at either end.
std::string DialledText(std::string_view number);

// An entry's text without the blanks at either end.
std::string Trimmed(std::string_view text);
