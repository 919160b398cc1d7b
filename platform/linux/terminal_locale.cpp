#include "platform/linux/terminal_locale.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace terminal_locale {

namespace {
// Present in every recent C library without being generated.
constexpr const char* kUtf8Fallback = "C.UTF-8";

// Lower case, without the hyphens and underscores that spellings differ in.
std::string Folded(std::string_view text) {
  std::string folded;
  for (char c : text)
    if (c != '-' && c != '_')
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}
}  // namespace

std::string RequestedName() {
  for (const char* setting : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(setting);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool NameSaysUtf8(std::string_view name) {
  return Folded(name).find("utf8") != std::string::npos;
}

void SetFromSettings() {
  if (std::setlocale(LC_ALL, "") != nullptr) return;
  // Some category cannot be set, so none was: the charset is what matters here.
  if (std::setlocale(LC_CTYPE, "") != nullptr) return;
  if (!NameSaysUtf8(RequestedName()) || std::setlocale(LC_CTYPE, kUtf8Fallback) == nullptr) return;
  // The programs the desk hands the terminal to (the viewer, the shell)
  // cannot set the names either, and a C library that cannot set one
  // category sets none: they are given the one that works, or they would
  // read the desk's UTF-8 as 7-bit ASCII.
  setenv("LC_ALL", kUtf8Fallback, 1);
}

bool Utf8() {
  return Folded(nl_langinfo(CODESET)) == "utf8";
}

bool HasCharacter(char32_t cp) {
  // The C library's wide characters are Unicode code points.
  const auto wide = static_cast<wint_t>(cp);
  return std::wctob(wide) != EOF && std::iswprint(wide);
}

}  // namespace terminal_locale
