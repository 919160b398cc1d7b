// Text in the locale's charset (LC_CTYPE as set now), for what leaves the
// desk for the user's world: the viewer's copy of the call log, a printout
// to a file or a command. Control codes stay control codes; a character the
// charset lacks becomes its ASCII look-alike.
#pragma once

#include <string>
#include <string_view>

#include "platform/linux/key_parser.h"

// CP437 text (the desk's own) in the locale's charset.
std::string Cp437ToLocale(std::string_view cp437);

// UTF-8 text (the help document) in the locale's charset; a byte that
// starts no character becomes "?".
std::string Utf8ToLocale(std::string_view utf8);

// How typed bytes read in the locale's charset: UTF-8, or each byte of an
// 8-bit charset as the CP437 character it is (none in plain ASCII). A
// character CP437 lacks is typed as `fallback` writes it, if that is one
// character.
InputCharset LocaleInputCharset(const CharacterFallback& fallback = {});

// The same for a charset by its iconv name (as nl_langinfo(CODESET) gives it).
std::string Cp437ToCharset(std::string_view cp437, const std::string& codeset);
std::string Utf8ToCharset(std::string_view utf8, const std::string& codeset);
