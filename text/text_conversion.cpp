#include "text/text_conversion.h"

#include <iconv.h>
#include <locale.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// glibc transliterates by the tables of the thread's LC_CTYPE locale; the C
// locale has almost none (€ would become "?"), C.UTF-8 has them. Conversions
// run under it whatever the user's locale is.
class TransliterationLocale {
 public:
  TransliterationLocale() {
    static locale_t cUtf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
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
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `text`; at a character that cannot be converted,
  // `onFault` says how many input bytes to pass over after writing
  // `replacement`, or 0 to give up (false, with what was converted in `out`).
  template <typename OnFault>
  bool Convert(std::string_view text, std::string& out, OnFault onFault) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[512];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      std::size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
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
  if (lead >= 0xC2) return 2;
  return 1;
}

// Converts `text` from `charset` into `out`; false at the first character
// that is not valid there (`out` then holds what came before it), or when
// iconv gives something that is not UTF-8 (glibc's UCS-4 passes values past
// U+10FFFF on as bytes no UTF-8 reader accepts).
bool ConvertToUtf8(std::string_view text, const std::string& charset, std::string& out) {
  Converter toUtf8("UTF-8", charset.c_str());
  if (!toUtf8.Valid()) return false;
  bool whole = toUtf8.Convert(text, out, [](std::string_view, std::string&) { return 0; });
  std::size_t invalid = FirstInvalidUtf8(out);
  if (invalid != std::string::npos) {
    out.resize(invalid);
    return false;
  }
  return whole;
}

// --- CP437 ---------------------------------------------------------------

// The CP437 code of each character of codes 128-255, from iconv's table.
const std::unordered_map<UChar32, char>& HighCodes() {
  static const std::unordered_map<UChar32, char> codes = [] {
    std::unordered_map<UChar32, char> map;
    for (int byte = 128; byte < 256; ++byte) {
      std::string utf8 = Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
      int32_t i = 0;
      UChar32 cp = 0;
      U8_NEXT(utf8.data(), i, static_cast<int32_t>(utf8.size()), cp);
      map.emplace(cp, static_cast<char>(byte));
    }
    return map;
  }();
  return codes;
}

std::optional<char> Cp437Code(UChar32 cp) {
  if (cp >= 0 && cp < 0x80) return static_cast<char>(cp);
  auto found = HighCodes().find(cp);
  if (found == HighCodes().end()) return std::nullopt;
  return found->second;
}

// ICU's transliterators are costly to build (Han's tables most): each is
// built the first time a text needs it. Nothing when ICU lacks its data.
icu::Transliterator* Transliterator(const char* id) {
  static std::unordered_map<std::string, std::unique_ptr<icu::Transliterator>> built;
  auto found = built.find(id);
  if (found == built.end()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
    if (U_FAILURE(status)) made.reset();
    found = built.emplace(id, std::move(made)).first;
  }
  return found->second.get();
}

icu::UnicodeString Transliterated(const char* id, const icu::UnicodeString& text) {
  icu::UnicodeString result = text;
  if (icu::Transliterator* transliterator = Transliterator(id)) {
    transliterator->transliterate(result);
  }
  return result;
}

// The romanisation ICU has for each script, the national one where there
// is one (BGN/PCGN, UNGEGN); `letters`, when given, are the letters that
// tell a language of the script from the one of the row with none (і, ї,
// є, ґ are Ukrainian). A script with no row goes through Any-Latin.
struct ScriptRomanisation {
  UScriptCode script;
  std::u16string_view letters;
  const char* id;
};
// Korean-Latin/BGN is left out: it misreads syllables that begin with ㅇ
// (이서연 gives "syon"); Hangul-Latin is the Revised Romanization. So is
// Hebrew-Latin/BGN, which needs the vowel points names are written without
// (כהן gives "khhn"); Any-Latin gives "khn".
constexpr ScriptRomanisation kRomanisations[] = {
    {USCRIPT_CYRILLIC, u"\u0491\u0490\u0454\u0404\u0457\u0407", "Ukrainian-Latin/BGN"},
    {USCRIPT_CYRILLIC, u"\u045E\u040E", "Belarusian-Latin/BGN"},
    {USCRIPT_CYRILLIC, u"\u0452\u0402\u045B\u040B", "Serbian-Latin/BGN"},
    {USCRIPT_CYRILLIC, u"\u0453\u0403\u045C\u040C\u0455\u0405", "Macedonian-Latin/BGN"},
    {USCRIPT_CYRILLIC, u"\u04D9\u04D8\u0493\u0492\u049B\u049A\u04A3\u04A2\u04B1\u04B0",
     "Kazakh-Latin/BGN"},
    {USCRIPT_CYRILLIC, u"\u0456\u0406", "Ukrainian-Latin/BGN"},  // і without ў
    {USCRIPT_CYRILLIC, u"", "Russian-Latin/BGN"},
    {USCRIPT_GREEK, u"", "Greek-Latin/UNGEGN"},
    {USCRIPT_ARABIC, u"\u067E\u0686\u0698\u06AF\u06A9\u06CC", "Persian-Latin/BGN"},
    {USCRIPT_ARABIC, u"", "Arabic-Latin/BGN"},
    {USCRIPT_ARMENIAN, u"", "Armenian-Latin/BGN"},
    {USCRIPT_GEORGIAN, u"", "Georgian-Latin/BGN"},
    {USCRIPT_HAN, u"", "Han-Latin/Names"},
    {USCRIPT_HANGUL, u"", "Hangul-Latin"},
    {USCRIPT_HIRAGANA, u"", "Hiragana-Katakana; Katakana-Latin/BGN"},
    {USCRIPT_KATAKANA, u"", "Katakana-Latin/BGN"},
    {USCRIPT_THAI, u"", "Thai-Latin"},
    {USCRIPT_ETHIOPIC, u"", "Amharic-Latin/BGN"},
    {USCRIPT_THAANA, u"", "Maldivian-Latin/BGN"},
};

UScriptCode ScriptOf(UChar32 cp) {
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(cp, &status);
  return U_SUCCESS(status) ? script : USCRIPT_UNKNOWN;
}

// The romanisation for the words of `script` in `text` (the whole field:
// a name's letters of one language may all stand in one of its words).
std::string RomanisationOf(UScriptCode script, const icu::UnicodeString& text) {
  for (const ScriptRomanisation& row : kRomanisations) {
    if (row.script != script) continue;
    bool told = row.letters.empty();
    for (char16_t letter : row.letters)
      told = told || text.indexOf(static_cast<UChar>(letter)) >= 0;
    // What the national romanisation leaves goes through Any-Latin.
    if (told) return std::string(row.id) + "; Any-Latin; Latin-ASCII";
  }
  return "Any-Latin; Latin-ASCII";
}

// A letter of a script other than Latin (Cyrillic, Greek, Han ...). Words of
// such letters are transliterated whole: "Σοφία" keeps none of the Greek
// letters CP437 happens to have.
bool IsForeignLetter(UChar32 cp) {
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(cp, &status);
  return U_SUCCESS(status) && script != USCRIPT_LATIN && script != USCRIPT_COMMON &&
         script != USCRIPT_INHERITED && script != USCRIPT_UNKNOWN;
}

// Marks and script-neutral letters (a combining accent, the Japanese long
// vowel mark) that go on a word begun in another script.
bool ContinuesForeignWord(UChar32 cp) {
  return IsForeignLetter(cp) || u_isalpha(cp) || (U_GET_GC_MASK(cp) & U_GC_M_MASK) != 0;
}

// The syllables of one word romanised ("xiao ming") as one word again.
icu::UnicodeString Joined(icu::UnicodeString text) {
  return text.findAndReplace(" ", "");
}

// Each word's first letter a capital, after any apostrophes (the ayin of
// "'Ali").
icu::UnicodeString Capitalised(icu::UnicodeString text) {
  bool wordStart = true;
  for (int32_t i = 0; i < text.length(); ++i) {
    UChar c = text.charAt(i);
    if (c == ' ' || c == '-') {
      wordStart = true;
    } else if (wordStart && c != '\'') {
      text.setCharAt(i, static_cast<UChar>(u_toupper(c)));
      wordStart = false;
    }
  }
  return text;
}

// Emoji and pictographs, with what joins and varies them (joiners,
// variation selectors, skin tones, flags' letters, keycaps): no name is
// spelt with them. ASCII digits, # and * are emoji parts too, and stay.
bool IsPictograph(UChar32 cp) {
  return cp > 0x7F && (u_hasBinaryProperty(cp, UCHAR_EXTENDED_PICTOGRAPHIC) ||
                       u_hasBinaryProperty(cp, UCHAR_EMOJI_COMPONENT));
}

// The text without its pictographs, and the blanks they stood between made one.
icu::UnicodeString WithoutPictographs(const icu::UnicodeString& text, int& dropped) {
  icu::UnicodeString out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UChar32 cp = text.char32At(i);
    if (!IsPictograph(cp)) {
      if (!(cp == ' ' && (out.isEmpty() || out.endsWith(icu::UnicodeString(" "))))) out.append(cp);
      continue;
    }
    // One for each pictograph; what joins or varies it is part of it.
    if (u_hasBinaryProperty(cp, UCHAR_EXTENDED_PICTOGRAPHIC) || (cp >= 0x1F1E6 && cp <= 0x1F1FF)) {
      ++dropped;
    }
  }
  while (out.endsWith(icu::UnicodeString(" "))) out.truncate(out.length() - 1);
  return out;
}

// Latin letters ICU's Latin-ASCII leaves as they are: the schwa of
// Azerbaijani and the open o of West African alphabets.
struct PlainLetter {
  UChar32 letter;
  char plain;
};
constexpr PlainLetter kPlainLetters[] = {
    {0x0259, 'e'}, {0x018F, 'E'}, {0x01DD, 'e'}, {0x018E, 'E'}, {0x0254, 'o'}, {0x0186, 'O'},
};

std::optional<char> PlainLetterOf(UChar32 cp) {
  for (const PlainLetter& p : kPlainLetters)
    if (p.letter == cp) return p.plain;
  return std::nullopt;
}

class Cp437Writer {
 public:
  Cp437Text Result() { return std::move(result_); }

  // A word in another script: as it is when CP437 has all its letters, else
  // in Latin letters by the romanisation `id`. A name's word from a script
  // without capitals gets one ("gimminjun" is "Gim Minjun"); one of Han or
  // Hangul of two to four syllables is a family name of one syllable and a
  // given name, as such names are written.
  void AddForeignWord(const icu::UnicodeString& word, const std::string& id, bool name) {
    bool allThere = true;
    bool cased = false;
    bool capital = false;
    for (int32_t i = 0; i < word.length(); i = word.moveIndex32(i, 1)) {
      allThere = allThere && Cp437Code(word.char32At(i));
      cased = cased || u_hasBinaryProperty(word.char32At(i), UCHAR_CASED);
      capital = capital || u_isupper(word.char32At(i));
    }
    if (allThere) {
      AddEach(word, false);
      return;
    }
    result_.transliterated = true;
    icu::UnicodeString latin;
    UScriptCode script = ScriptOf(word.char32At(0));
    // Georgian has capitals, but names are written without them.
    cased = cased && script != USCRIPT_GEORGIAN;
    int32_t syllables = word.countChar32();
    if (name && (script == USCRIPT_HAN || script == USCRIPT_HANGUL) && syllables >= 2 &&
        syllables <= 4) {
      int32_t second = word.moveIndex32(0, 1);
      latin = Joined(Transliterated(id.c_str(), word.tempSubStringBetween(0, second))) + " " +
              Joined(Transliterated(id.c_str(), word.tempSubStringBetween(second)));
    } else {
      latin = Transliterated(id.c_str(), word);
    }
    if (name && !cased && !capital) latin = Capitalised(latin);
    // BGN parts letters that would read as one sound with a middle dot
    // ("Lukash·enka"); a name is read without it.
    latin.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x00B7)), "");
    AddEach(latin, true);
  }

  // Each character of `text`; one CP437 lacks gets its plain Latin form
  // (ICU's Latin-ASCII: ł to l, “ to "), else iconv's (€ to EUR), else "?".
  void AddEach(const icu::UnicodeString& text, bool transliterating) {
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
      UChar32 cp = text.char32At(i);
      if (std::optional<char> code = Cp437Code(cp)) {
        result_.text += *code;
        continue;
      }
      result_.transliterated = true;
      icu::UnicodeString plain = Transliterated("Latin-ASCII", icu::UnicodeString(cp));
      if (!transliterating && plain != icu::UnicodeString(cp)) {
        AddEach(plain, true);
      } else if (std::optional<char> letter = PlainLetterOf(cp)) {
        result_.text += *letter;
      } else if (transliterating && u_charType(cp) == U_MODIFIER_LETTER) {
        result_.text += '\'';  // romanised Arabic and Hebrew mark ayin and alef with ʿ and ʾ
      } else {
        AddByIconv(cp);
      }
    }
  }

 private:
  void AddByIconv(UChar32 cp) {
    static Converter toCp437("IBM437//TRANSLIT", "UTF-8");
    std::string utf8;
    icu::UnicodeString(cp).toUTF8String(utf8);
    std::string out;
    if (toCp437.Valid()) {
      TransliterationLocale locale;
      toCp437.Convert(utf8, out, [](std::string_view rest, std::string& converted) {
        converted += '?';
        return rest.size();
      });
    }
    if (out.empty() || out == "?") {
      out = "?";
      ++result_.unknown;
    }
    result_.text += out;
  }

  Cp437Text result_;
};

}  // namespace

std::size_t FirstInvalidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : SequenceLength(lead);
    if (lead >= 0x80 && length == 1) return i;
    if (i + length > text.size()) return i;
    unsigned char second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0x80;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
      return i;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

bool IsValidUtf8(std::string_view text) {
  return FirstInvalidUtf8(text) == std::string_view::npos;
}

int LineAt(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

Cp437Text ToCp437(std::string_view utf8, TextKind kind) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
    return {std::string(utf8)};
  }
  bool name = kind == TextKind::kName;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString composed = nfc->normalize(text, status);
    if (U_SUCCESS(status)) text = composed;
  }
  int pictographs = 0;
  if (name) text = WithoutPictographs(text, pictographs);
  Cp437Writer writer;
  int32_t i = 0;
  while (i < text.length()) {
    if (!IsForeignLetter(text.char32At(i))) {
      int32_t next = text.moveIndex32(i, 1);
      writer.AddEach(text.tempSubStringBetween(i, next), false);
      i = next;
      continue;
    }
    int32_t end = text.moveIndex32(i, 1);
    while (end < text.length() && ContinuesForeignWord(text.char32At(end))) {
      end = text.moveIndex32(end, 1);
    }
    writer.AddForeignWord(text.tempSubStringBetween(i, end),
                          RomanisationOf(ScriptOf(text.char32At(i)), text), name);
    i = end;
  }
  Cp437Text result = writer.Result();
  result.pictographs = pictographs;
  return result;
}

std::string RomanisationFor(std::string_view utf8) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    if (IsForeignLetter(text.char32At(i))) return RomanisationOf(ScriptOf(text.char32At(i)), text);
  }
  return {};
}

namespace {

template <typename Test>
bool AnyCodePoint(std::string_view utf8, Test test) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    if (test(text.char32At(i))) return true;
  }
  return false;
}

// ASCII holds no Han and no kana: most names are answered without the
// character database.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

bool IsKana(UChar32 cp) {
  UScriptCode script = ScriptOf(cp);
  return script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA || cp == 0x30FC;
}

}  // namespace

bool HasHan(std::string_view utf8) {
  if (IsAscii(utf8)) return false;
  return AnyCodePoint(utf8, [](UChar32 cp) { return ScriptOf(cp) == USCRIPT_HAN; });
}

bool IsKanaText(std::string_view utf8) {
  if (IsAscii(utf8)) return false;
  bool kana = AnyCodePoint(utf8, IsKana);
  return kana &&
         !AnyCodePoint(utf8, [](UChar32 cp) { return !IsKana(cp) && !u_isUWhiteSpace(cp); });
}

std::vector<std::string> RomanisationIds() {
  std::vector<std::string> ids;
  for (const ScriptRomanisation& row : kRomanisations) ids.emplace_back(row.id);
  return ids;
}

std::string Utf8ToCp437(std::string_view utf8) {
  return ToCp437(utf8).text;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  // The printable ASCII characters are the same in both.
  if (std::all_of(cp437.begin(), cp437.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return std::string(cp437);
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
  std::string out;
  if (!ConvertToUtf8(text, charset, out)) return std::nullopt;
  return out;
}

bool IsKnownCharset(const std::string& charset) {
  return Converter("UTF-8", charset.c_str()).Valid();
}

namespace {
// UTF-8 text holds no NUL: a file that does is most likely UTF-16 unmarked.
void RefuseNul(FileText& file) {
  const std::size_t nul = file.utf8.find('\0');
  if (nul == std::string::npos) return;
  file.errorLine = LineAt(file.utf8, nul);
  file.error =
      "the file holds NUL bytes: it may be UTF-16 without a byte order mark (give --charset "
      "UTF-16LE or --charset UTF-16BE)";
}
}  // namespace

FileText FileTextToUtf8(std::string_view bytes, const std::optional<std::string>& charset) {
  struct Mark {
    std::string_view bytes;
    const char* charset;
  };
  static constexpr Mark kMarks[] = {
      {"\xEF\xBB\xBF", "UTF-8"}, {"\xFF\xFE", "UTF-16LE"}, {"\xFE\xFF", "UTF-16BE"}};
  FileText file;
  std::string from;
  if (charset) {
    from = *charset;
  } else {
    for (const Mark& mark : kMarks) {
      if (bytes.substr(0, mark.bytes.size()) != mark.bytes) continue;
      from = mark.charset;
      bytes.remove_prefix(mark.bytes.size());
      break;
    }
  }
  if (from.empty() || from == "UTF-8") {
    file.utf8 = std::string(bytes);
    RefuseNul(file);
    return file;
  }
  file.converted = true;
  if (!ConvertToUtf8(bytes, from, file.utf8)) {
    file.errorLine = LineAt(file.utf8, file.utf8.size());
    file.error = "the text is not valid " + from +
                 (charset ? " (is that its charset?)" : ", which its byte order mark says it is");
  }
  if (file.utf8.substr(0, 3) == "\xEF\xBB\xBF") file.utf8.erase(0, 3);
  return file;
}

FileText FileTextToUtf8(std::string&& bytes, const std::optional<std::string>& charset) {
  const std::string_view view = bytes;
  const bool utf16 = view.substr(0, 2) == "\xFF\xFE" || view.substr(0, 2) == "\xFE\xFF";
  if ((charset && *charset != "UTF-8") || (!charset && utf16)) return FileTextToUtf8(view, charset);
  if (!charset && view.substr(0, 3) == "\xEF\xBB\xBF") bytes.erase(0, 3);
  FileText file;
  file.utf8 = std::move(bytes);
  RefuseNul(file);
  return file;
}

std::string HexEscapesDecoded(std::string_view text, char escape) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == escape && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
        hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string SingleLine(std::string_view text) {
  auto isControl = [](char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  };
  // Most texts hold no control at all: trimmed, they are copied once.
  std::string joined;
  std::string_view line = text;
  if (std::any_of(text.begin(), text.end(), isControl)) {
    joined.reserve(text.size());
    bool inControls = false;
    for (char c : text) {
      bool control = isControl(c);
      if (control && !inControls) joined += ' ';
      if (!control) joined += c;
      inControls = control;
    }
    line = joined;
  }
  std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(line.substr(first, line.find_last_not_of(' ') - first + 1));
}
