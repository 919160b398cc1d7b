// The locale the terminal is driven in: which charset the desk writes, and
// which of the PC's glyphs that charset has.
#pragma once

#include <string>
#include <string_view>

namespace terminal_locale {

// Sets the program's locale from the settings. A name that cannot be set
// and says UTF-8 (LC_CTYPE=UTF-8 as ssh from a Mac sends it, or a locale
// that was never generated) still means a UTF-8 terminal: the character
// type is then C.UTF-8, rather than 7-bit ASCII on a terminal that shows
// every glyph, and the programs the desk starts get LC_ALL=C.UTF-8.
void SetFromSettings();

// The character type locale the settings name: LC_ALL, else LC_CTYPE, else
// LANG; empty when none is set.
std::string RequestedName();
// Whether a locale name asks for UTF-8 ("de_DE.UTF-8", "en_US.utf8", "UTF-8").
bool NameSaysUtf8(std::string_view name);

// Whether the locale's charset, as set now, is UTF-8.
bool Utf8();
// Whether an 8-bit locale's charset has the character, printable, in one
// byte: then the terminal shows it as itself.
bool HasCharacter(char32_t cp);

}  // namespace terminal_locale
