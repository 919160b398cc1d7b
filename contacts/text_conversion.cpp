/*
 * Converts text between UTF-8, code page 437 and named charsets, and checks or flattens text byte
 * by byte. The conversions share one iconv loop, which hands input it cannot convert to a callback
 * that either writes a substitute and skips bytes or gives up. Each CP437 direction keeps one
 * static iconv descriptor, whose state calls share, so two threads must not run the same direction
 * at once; a named charset opens its own for each call.
 */
#include "contacts/text_conversion.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>

namespace {

// glibc transliterates by the tables of the thread's LC_CTYPE locale; the C
// locale has almost none (ł would become "?"), C.UTF-8 has the combining
// ones. Conversions run under it whatever the user's locale is.
class TransliterationLocale {
 public:
  TransliterationLocale() {
    static locale_t cUtf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    // uselocale changes the calling thread alone and returns the locale to put back; without
    // C.UTF-8, previous_ stays 0 and the destructor restores nothing.
    if (cUtf8 != static_cast<locale_t>(0)) previous_ = uselocale(cUtf8);
  }
  ~TransliterationLocale() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  TransliterationLocale(const TransliterationLocale&) = delete;
  TransliterationLocale& operator=(const TransliterationLocale&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  // A copy would close the same descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `text`; at a character that cannot be converted,
  // `onFault` says how many input bytes to pass over after writing
  // `replacement`, or 0 to give up (false).
  template <typename OnFault>
  bool Convert(std::string_view text, std::string& out, OnFault onFault) {
    // Clears the shift state an earlier call may have left in a reused descriptor.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[512];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      std::size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      // A full buffer is no fault: its bytes are already in `out`, and the next round goes on from
      // `in`.
      if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // A sequence cut off at the end of the text comes here too. The skip must not exceed inLeft,
      // or the subtraction below wraps.
      std::size_t skip = onFault(std::string_view(in, inLeft), out);
      if (skip == 0) return false;
      in += skip;
      inLeft -= skip;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  // 0xC0 and 0xC1 could begin only overlong forms, so they count as stray bytes.
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : SequenceLength(lead);
    if (lead >= 0x80 && length == 1) return false;
    // Without this, a sequence cut off by the end would be read past it.
    if (i + length > text.size()) return false;
    unsigned char second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0x80;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::string Utf8ToCp437(std::string_view utf8) {
  TransliterationLocale locale;
  static Converter toCp437("IBM437//TRANSLIT", "UTF-8");
  std::string out;
  if (!toCp437.Valid()) return std::string(utf8.size(), '?');
  toCp437.Convert(utf8, out, [](std::string_view rest, std::string& converted) {
    converted += '?';
    // A lone 0xE2 at the end claims 3 bytes where 1 is left; the minimum keeps the skip within the
    // text.
    return std::min(rest.size(), SequenceLength(static_cast<unsigned char>(rest.front())));
  });
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  static Converter fromCp437("UTF-8", "IBM437");
  std::string out;
  if (!fromCp437.Valid()) return std::string(cp437);
  fromCp437.Convert(cp437, out, [](std::string_view, std::string& converted) {
    converted += '?';
    return std::size_t{1};
  });
  return out;
}

std::optional<std::string> CharsetToUtf8(std::string_view text, const std::string& charset) {
  Converter toUtf8("UTF-8", charset.c_str());
  std::string out;
  if (!toUtf8.Valid()) return std::nullopt;
  // Skipping 0 stops at the first fault, so no partly converted text is returned.
  if (!toUtf8.Convert(text, out, [](std::string_view, std::string&) { return std::size_t{0}; })) {
    return std::nullopt;
  }
  return out;
}

std::string SingleLine(std::string_view text) {
  std::string out;
  bool inControls = false;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    bool control = byte < 0x20 || byte == 0x7F;
    // One blank for each run: "\tAnn\r\n\tLee\n" becomes " Ann Lee ", then "Ann Lee" below.
    if (control && !inControls) out += ' ';
    if (!control) out += c;
    inControls = control;
  }
  std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}
