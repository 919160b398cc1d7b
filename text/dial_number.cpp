#include "text/dial_number.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <optional>

#include "codes/ascii_case.h"
#include "text/text_conversion.h"

namespace {

constexpr char32_t kDropSilently = 0;
constexpr std::string_view kExtensionPause = ",,";
// What a dial string keeps as it is written.
constexpr std::string_view kKeptAsWritten = "0123456789+*#()-., ";

// NFKC makes full-width digits, circled digits and the no-break space plain.
std::u32string Compatible(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
    return std::u32string(utf8.begin(), utf8.end());  // ASCII is its own NFKC form
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString plain = nfkc->normalize(text, status);
    if (U_SUCCESS(status)) text = plain;
  }
  std::u32string out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) out += text.char32At(i);
  return out;
}

// A character the meaning of a number does not hang on, made plain: the
// digits of every script, every kind of dash and blank. Bidi marks and other
// invisible format characters go without a word.
char32_t Plain(char32_t c) {
  if (c < 0x80) {  // the same answers as below, without the character database
    if (c < 0x20 || c == U' ' || c == U'/') return U' ';
    return c;
  }
  int8_t type = u_charType(c);
  if (type == U_DECIMAL_DIGIT_NUMBER) return U'0' + static_cast<char32_t>(u_charDigitValue(c));
  if (type == U_DASH_PUNCTUATION || c == U'\u2212') return U'-';
  if (type == U_FORMAT_CHAR) return kDropSilently;
  if (u_isUWhiteSpace(c) || c < 0x20 || c == U'/') return U' ';
  return c;
}

bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

struct Split {
  std::u32string main;
  std::u32string extension;  // its digits
};

// The words that say "extension" in the exports of many languages, in
// lower case; a longer word before any word it begins with. A word that
// ends in a letter must end there ("x" is no part of "xylo").
constexpr std::u32string_view kExtensionWords[] = {
    U";ext=",  U"extension",  U"extn.",     U"extn",       U"ext.",    U"ext",   U"x",
    U"poste",  U"p.",         U"durchwahl", U"durchw.",    U"dw.",     U"dw",    U"nebenstelle",
    U"app.",   U"interno",    U"int.",      U"int",        U"toestel", U"tst.",  U"wewn.",
    U"wew.",   U"доб.",       U"доб",       U"добавочный", U"вн.",     U"anexo", U"ramal",
    U"ankn.",  U"anknytning", U"lokal",     U"dahili",     U"linka",   U"kl.",   U"klapka",
    U"mellék", U"内線",       U"分机",      U"分機",       U"내선",
};

char32_t Lower(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

bool StartsWithAt(const std::u32string& text, std::size_t at, std::u32string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return !u_isalpha(static_cast<UChar32>(word.back())) || at + word.size() == text.size() ||
         !u_isalpha(static_cast<UChar32>(text[at + word.size()]));
}

// The extension written after a number: ";ext=102", "ext. 102", "poste 12",
// "доб. 123", "x102". It follows a digit, ")" or a comma and ends the text.
Split SplitExtension(const std::u32string& text) {
  // Every marker begins with a letter or ";": a text of neither holds none.
  if (std::none_of(text.begin(), text.end(), [](char32_t c) {
        if (c < 0x80) return c == U';' || ((c | 0x20) >= U'a' && (c | 0x20) <= U'z');
        return u_isalpha(static_cast<UChar32>(c)) != 0;
      })) {
    return {text, {}};
  }
  for (std::size_t at = 1; at < text.size(); ++at) {
    std::size_t before = text.find_last_not_of(U' ', at - 1);
    if (before == std::u32string::npos ||
        (!IsDigit(text[before]) && text[before] != U')' && text[before] != U',')) {
      continue;
    }
    const char32_t first = Lower(text[at]);
    for (std::u32string_view marker : kExtensionWords) {
      if (marker.front() != first || !StartsWithAt(text, at, marker)) continue;
      std::size_t digits = text.find_first_not_of(U" .:=#", at + marker.size());
      std::size_t end = digits;
      while (end < text.size() && IsDigit(text[end])) ++end;
      if (digits == std::u32string::npos || end == digits ||
          text.find_first_not_of(U' ', end) != std::u32string::npos) {
        continue;
      }
      std::u32string main = text.substr(0, at);
      while (!main.empty() && (main.back() == U' ' || main.back() == U',')) main.pop_back();
      return {main, text.substr(digits, end - digits)};
    }
  }
  return {text, {}};
}

// The digit of a letter on a phone's keypad (ABC 2 ... WXYZ 9).
char KeypadDigit(char32_t letter) {
  static constexpr std::string_view kKeys = "22233344455566677778889999";
  return kKeys[static_cast<std::size_t>(letter - U'A')];
}

// A word of capitals among the digits, as a number is advertised
// ("1 800 FLOWERS"): dialled by the keypad. The single letters that mean
// something to the modem (T, P, W, the X) stand alone, and a word in
// brackets is a remark ("(AB)", the answering machine).
bool IsKeypadWord(const std::u32string& text, std::size_t i) {
  auto isLetter = [&](std::size_t k) { return u_isalpha(static_cast<UChar32>(text[k])) != 0; };
  if (text[i] < U'A' || text[i] > U'Z') return false;
  std::size_t start = i;
  while (start > 0 && isLetter(start - 1)) --start;
  std::size_t end = i;
  while (end < text.size() && isLetter(end)) ++end;
  if (end - start < 2 || (start > 0 && text[start - 1] == U'(')) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start),
                     text.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char32_t c) { return c >= U'A' && c <= U'Z'; });
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(out);
  return out;
}

// "+44 (0)20 7946 0958": the 0 in brackets after a country code is the
// trunk prefix dialled only from inside the country; from abroad it goes.
std::string WithoutTrunkPrefix(std::string_view number) {
  std::size_t code = number.starts_with('+') ? 1 : number.starts_with("00") ? 2 : 0;
  if (code == 0) return std::string(number);
  std::size_t end = number.find_first_not_of("0123456789", code);
  if (end == std::string_view::npos || end == code || end - code > 3) return std::string(number);
  std::size_t trunk = number.find_first_not_of(' ', end);
  std::size_t rest = trunk == std::string_view::npos || !number.substr(trunk).starts_with("(0)")
                         ? std::string_view::npos
                         : number.find_first_not_of(' ', trunk + 3);
  if (rest == std::string_view::npos) return std::string(number);
  return std::string(number.substr(0, end)) + ' ' + std::string(number.substr(rest));
}

// Whether the digits and the keypad words together still make a number
// (E.164 has at most 15 digits): "555 0100 ASK FOR BOB" is a number and a
// remark.
bool KeypadFits(const std::u32string& text) {
  std::size_t digits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    digits += IsDigit(Plain(text[i])) || IsKeypadWord(text, i);
  }
  return digits <= 15;
}

// Builds the dialled text character by character, keeping what was left out.
class NumberWriter {
 public:
  void Add(const std::u32string& text) {
    keypad_ = KeypadFits(text);
    for (std::size_t i = 0; i < text.size(); ++i) AddAt(text, i);
    EndDrop();
  }

  // A text of nothing but kKeptAsWritten: what Add makes of it, without
  // looking a character up.
  void AddKept(std::string_view text) {
    for (char c : text) Keep(c);
  }

  void AddExtension(const std::u32string& digits) {
    if (!digits.empty()) extension_ = std::string(kExtensionPause) + Utf8(digits);
  }

  void Drop(std::string_view text) {
    EndDrop();
    if (!dropped_.empty()) dropped_ += ' ';
    dropped_ += text;
  }

  DialNumber Result(std::string_view original) {
    std::string number;
    for (char c : out_) {
      if (c == ' ' && (number.empty() || number.back() == ' ')) continue;
      number += c;
    }
    while (!number.empty() && number.back() == ' ') number.pop_back();
    number = WithoutTrunkPrefix(number) + extension_;
    if (std::none_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return {"", SingleLine(original)};
    }
    return {number, dropped_};
  }

 private:
  void AddAt(const std::u32string& text, std::size_t i) {
    char32_t c = Plain(text[i]);
    if (c == kDropSilently) return;
    if (c < 0x80 && kKeptAsWritten.find(static_cast<char>(c)) != std::string_view::npos) {
      Keep(static_cast<char>(c));
    } else if (c == U';') {
      Keep(',');  // a phone's "wait": a pause is what a modem can do
    } else if (keypad_ && digitSeen_ && IsKeypadWord(text, i)) {
      Keep(KeypadDigit(c));
    } else if (std::optional<char> letter = Modifier(text, i)) {
      Keep(*letter);
    } else {
      run_ += c;
    }
  }

  // A letter standing alone that means something to the modem.
  std::optional<char> Modifier(const std::u32string& text, std::size_t i) const {
    char32_t c = text[i];
    bool alone =
        (i == 0 || !u_isalpha(text[i - 1])) && (i + 1 == text.size() || !u_isalpha(text[i + 1]));
    if (!alone || c >= 0x80) return std::nullopt;
    char letter = AsciiUpper(static_cast<char>(c));
    if (letter == 'X' && out_.find_first_not_of(' ') == std::string::npos) {
      return static_cast<char>(c);  // the desk's no-prefix mark, as the desk wrote it
    }
    if (!digitSeen_ && (letter == 'T' || letter == 'P')) return letter;
    if (digitSeen_ && (letter == 'W' || letter == 'T')) return letter;
    if (digitSeen_ && letter == 'P') return ',';
    return std::nullopt;
  }

  void Keep(char c) {
    EndDrop();
    digitSeen_ = digitSeen_ || (c >= '0' && c <= '9');
    out_ += c;
  }

  void EndDrop() {
    if (run_.empty()) return;
    std::u32string run = std::move(run_);
    run_.clear();
    Drop(Utf8(run));
  }

  std::string out_;
  std::string extension_;
  std::string dropped_;
  std::u32string run_;
  bool digitSeen_ = false;
  bool keypad_ = false;  // whether the capitals among the digits are keypad letters
};

// A tel: URI (RFC 3966): the number, then ";name=value" parameters, of
// which only ext= is dialled.
// An extension is digits (of any script) and blanks, as after "ext. ":
// anything else in it would reach the modem after the pauses.
std::u32string ExtensionDigits(std::string_view text) {
  std::u32string digits;
  for (char32_t c : Compatible(text)) {
    c = Plain(c);
    if (IsDigit(c)) digits += c;
  }
  return digits;
}

bool IsExtension(std::string_view text) {
  const std::u32string plain = Compatible(text);
  return !ExtensionDigits(text).empty() && std::all_of(plain.begin(), plain.end(), [](char32_t c) {
    c = Plain(c);
    return IsDigit(c) || c == U' ' || c == kDropSilently;
  });
}

DialNumber TelUri(std::string_view text) {
  std::string uri = HexEscapesDecoded(text.substr(4), '%');
  std::size_t semicolon = std::min(uri.find(';'), uri.size());
  NumberWriter writer;
  writer.Add(Compatible(std::string_view(uri).substr(0, semicolon)));
  std::string_view parameters = std::string_view(uri).substr(semicolon);
  while (!parameters.empty()) {
    parameters.remove_prefix(1);
    std::string_view parameter = parameters.substr(0, parameters.find(';'));
    parameters.remove_prefix(parameter.size());
    if (AsciiLower(parameter.substr(0, 4)) == "ext=" && IsExtension(parameter.substr(4))) {
      writer.AddExtension(ExtensionDigits(parameter.substr(4)));
    } else if (!parameter.empty()) {
      writer.Drop(";" + std::string(parameter));
    }
  }
  return writer.Result(text);
}

bool HasScheme(std::string_view text) {
  std::size_t colon = text.find(':');
  return colon != std::string_view::npos && colon > 0 &&
         std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '-' || c == '.';
         });
}

}  // namespace

bool IsPlainNumber(std::string_view text) {
  return text.find_first_not_of(kKeptAsWritten) == std::string_view::npos;
}

DialNumber DialableNumber(std::string_view text, bool uri) {
  std::string trimmed = SingleLine(text);
  if (IsPlainNumber(trimmed)) {
    NumberWriter writer;
    writer.AddKept(trimmed);
    return writer.Result(trimmed);
  }
  if (AsciiLower(std::string_view(trimmed).substr(0, 4)) == "tel:") return TelUri(trimmed);
  if (uri && HasScheme(trimmed)) return {"", trimmed};
  Split split = SplitExtension(Compatible(trimmed));
  NumberWriter writer;
  writer.Add(split.main);
  writer.AddExtension(split.extension);
  return writer.Result(trimmed);
}
