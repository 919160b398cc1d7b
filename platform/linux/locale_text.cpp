/*
 * Turns CP437 or UTF-8 text into the bytes of a named charset, and maps typed bytes the other way,
 * to CP437 codes. The locale versions look up the current codeset and hand over to the charset
 * versions, which take a short path for UTF-8 and otherwise open one iconv converter per call.
 * LC_CTYPE must be set beforehand, since nl_langinfo and mbrtowc both depend on it.
 */
#include "platform/linux/locale_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <cerrno>
#include <cwchar>
#include <optional>

#include "codes/cp437.h"
#include "platform/linux/terminal_locale.h"

namespace {

constexpr char kUnknown = '?';

std::string Codeset() {
  return nl_langinfo(CODESET);
}

bool IsUtf8(const std::string& codeset) {
  return terminal_locale::NameSaysUtf8(codeset);
}

// One character of `utf8` at `at`: its code point and length; length 1
// and no code point for a byte that starts no valid character.
struct Decoded {
  std::optional<char32_t> cp;
  std::size_t length = 1;
};

// `at` must be inside the text. Each continuation byte adds six bits: E2 82 AC starts with 2,
// grows to 0x82 and ends as 0x20AC, length 3.
Decoded DecodeUtf8(std::string_view utf8, std::size_t at) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  std::size_t length = 0;
  char32_t cp = 0, least = 0;
  if (lead < 0x80) return {lead, 1};
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (at + length > utf8.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(utf8[at + i]);
    if ((next & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (next & 0x3F);
  }
  // `least` refuses overlong forms: E0 80 80 would decode to 0, below 0x800. Surrogates are
  // refused too, as they are not characters.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, length};
}

// Code points into one 8-bit charset, through iconv.
class Encoder {
 public:
  explicit Encoder(const std::string& codeset) : cd_(iconv_open(codeset.c_str(), "UTF-32LE")) {}
  ~Encoder() {
    // iconv_open reports failure as -1, which is no handle to close.
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // The character's bytes in the charset; nothing when it has none.
  std::optional<std::string> Encode(char32_t cp) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Lowest byte first, to match UTF-32LE on any host: 0x20AC becomes AC 20 00 00.
    char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                  static_cast<char>((cp >> 16) & 0xFF), static_cast<char>(cp >> 24)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = sizeof in, outLeft = sizeof out;
    // Back to the initial shift state, so that an earlier call cannot affect this character.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
      return std::nullopt;
    return std::string(out, static_cast<std::size_t>(outPtr - out));
  }

 private:
  iconv_t cd_;
};

// The locale's spelling of a CP437 character of code 128-255: its own when
// the charset has it, else the ASCII look-alike.
std::array<std::string, 128> HighCodesInLocale(Encoder& encoder) {
  std::array<std::string, 128> table;
  for (int code = 128; code < 256; ++code) {
    const auto u = static_cast<std::uint8_t>(code);
    table[code - 128] =
        encoder.Encode(kCp437ToUnicode[u]).value_or(std::string(1, Cp437AsciiFallback(u)));
  }
  return table;
}

}  // namespace

InputCharset LocaleInputCharset(const CharacterFallback& fallback) {
  InputCharset charset;
  charset.utf8 = terminal_locale::Utf8();
  charset.fallback = fallback;
  if (charset.utf8) return charset;
  for (int byte = 128; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    // A fresh state for each byte, or an incomplete sequence would carry over into the next one.
    std::mbstate_t state{};
    wchar_t wide = 0;
    // The C library's wide characters are Unicode code points.
    if (std::mbrtowc(&wide, &c, 1, &state) != 1) continue;
    const auto cp = static_cast<char32_t>(wide);
    std::uint8_t code = UnicodeToCp437(cp);
    if (code == 0 && fallback) {
      // ISO 8859-9's ı, ş and ğ: their plain letters.
      const std::string plain = fallback(cp);
      // A "?" counts as no answer, so the code stays 0.
      if (plain.size() == 1 && plain[0] != '?') code = static_cast<std::uint8_t>(plain[0]);
    }
    charset.codes[byte - 128] = code;
  }
  return charset;
}

std::string Cp437ToLocale(std::string_view cp437) {
  return Cp437ToCharset(cp437, Codeset());
}

std::string Utf8ToLocale(std::string_view utf8) {
  return Utf8ToCharset(utf8, Codeset());
}

std::string Cp437ToCharset(std::string_view cp437, const std::string& codeset) {
  if (IsUtf8(codeset)) return Cp437TextToUtf8(cp437);
  Encoder encoder(codeset);
  const std::array<std::string, 128> high = HighCodesInLocale(encoder);
  std::string out;
  for (char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    // Codes below 128 skip the table, so control codes pass unchanged.
    out += code < 128 ? std::string(1, c) : high[code - 128];
  }
  return out;
}

std::string Utf8ToCharset(std::string_view utf8, const std::string& codeset) {
  // Returned as it stands: malformed bytes become "?" only on the path below.
  if (IsUtf8(codeset)) return std::string(utf8);
  Encoder encoder(codeset);
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const Decoded d = DecodeUtf8(utf8, at);
    at += d.length;
    if (!d.cp) {
      out += kUnknown;
    } else if (*d.cp < 0x80) {
      // ASCII does not go through iconv, so it survives even a charset iconv cannot open.
      out += static_cast<char>(*d.cp);
    } else if (std::optional<std::string> own = encoder.Encode(*d.cp)) {
      out += *own;
    } else if (const std::uint8_t code = UnicodeToCp437(*d.cp); code != 0) {
      out += Cp437AsciiFallback(code);
    } else {
      out += kUnknown;
    }
  }
  return out;
}
