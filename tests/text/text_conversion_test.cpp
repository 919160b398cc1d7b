/*
 * Pins the exact results of text conversion between UTF-8, CP437 and named charsets. On the way to
 * CP437, a character the code page has is kept, other text is romanised through ICU by script, and
 * what remains becomes a question mark. On the way in, CharsetToUtf8 returns an empty result on
 * failure, while FileTextToUtf8 returns an error with its line number. The tests need no common
 * set-up, and most loop over a table, naming the input in the failure message.
 */
#include "text/text_conversion.h"

#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/utypes.h>

#include <memory>
#include <optional>
#include <string>

namespace {

TEST(TextConversion, Utf8BecomesCp437TransliteratedOrAQuestionMark) {
  struct Case {
    const char* utf8;
    const char* cp437;
  };
  // Some expected strings are split in two because a hex escape takes in every hex digit that
  // follows: "\x82" directly before "e" would be read as one escape, "\x82e".
  const Case cases[] = {
      {"plain ASCII ~", "plain ASCII ~"},
      {"Zoë Müller Renée ß £ ½ ░",
       "Zo\x89 M\x81ller Ren\x82"
       "e \xE1 \x9C \xAB \xB0"},
      {"Łódź Ővári ł ő",
       "L\xA2"
       "dz Ov\xA0ri l o"},  // ó and á are in CP437
      {"€ “q” – …", "EUR \"q\" - ..."},
      {"Işık İğde Şəfiqə Əliyev", "Isik Igde Sefiqe Eliyev"},  // ə, which ICU leaves alone
      // An accent written as its own combining character is composed first.
      {"Jose\u0301 Zoe\u0308", "Jos\x82 Zo\x89"},
      // Other scripts become Latin letters, a word at a time: no Greek
      // letter that CP437 happens to have stays inside a Greek word.
      {"Дмитрий Иванов", "Dmitriy Ivanov"},
      {"Σοφία Παπαδοπούλου", "Sofia Papadopoulou"},
      {"山田太郎", "shan tian tai lang"},
      {"김민준", "gimminjun"},
      {"דוד כהן", "dwd khn"},
      {"π Σ = 3", "\xE3 \xE4 = 3"},
      {"🍕 ☎ Pizza", "? ? Pizza"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

// The romanisation of each script is a table; every ID in it is one ICU
// has, and a script without a row goes through Any-Latin.
TEST(TextConversion, EachScriptHasItsOwnRomanisation) {
  for (const std::string& id : RomanisationIds()) {
    // The status starts afresh for each ID: ICU functions do nothing when handed a status that
    // already holds a failure, so one bad ID would otherwise fail all after it.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    EXPECT_TRUE(U_SUCCESS(status) && made) << id << ": " << u_errorName(status);
  }
  struct Case {
    const char* utf8;
    const char* id;
  };
  // Names that share a script are told apart by single letters. The letter і stands in both the
  // Ukrainian and the Belarusian row, so it cannot decide alone; Ў is found only in the Belarusian
  // one.
  const Case cases[] = {
      {"Хрущёв", "Russian-Latin/BGN"},
      {"Юлія Тимошенко", "Ukrainian-Latin/BGN"},
      {"Тарас Ґудзь", "Ukrainian-Latin/BGN"},
      {"Алесь Бяляцкі, Мінск, Ўладзь", "Belarusian-Latin/BGN"},
      {"Ђорђе", "Serbian-Latin/BGN"},
      {"Ѓорѓи", "Macedonian-Latin/BGN"},
      {"Нұрсұлтан", "Kazakh-Latin/BGN"},
      {"Ελένη", "Greek-Latin/UNGEGN"},
      {"محمد علي", "Arabic-Latin/BGN"},
      {"محمد رضایی", "Persian-Latin/BGN"},
      {"Արամ", "Armenian-Latin/BGN"},
      {"გიორგი", "Georgian-Latin/BGN"},
      {"王小明", "Han-Latin/Names"},
      {"김민준", "Hangul-Latin"},
      {"やまだ", "Hiragana-Katakana; Katakana-Latin/BGN"},
      {"ヤマダ", "Katakana-Latin/BGN"},
      {"สมชาย", "Thai-Latin"},
      {"דוד כהן", "Any-Latin"},
      {"राहुल", "Any-Latin"},
      {"Zoë", ""},
  };
  for (const Case& c : cases) {
    // What the romanisation leaves goes through Any-Latin, then to ASCII.
    std::string id = c.id;
    // A script with its own row still gets Any-Latin after it, as in "Greek-Latin/UNGEGN;
    // Any-Latin; Latin-ASCII". Any-Latin itself is not repeated, and a Latin text has an empty
    // chain.
    std::string chain = id.empty()          ? ""
                        : id == "Any-Latin" ? "Any-Latin; Latin-ASCII"
                                            : id + "; Any-Latin; Latin-ASCII";
    EXPECT_EQ(RomanisationFor(c.utf8), chain) << c.utf8;
  }
  // The ё ends as a plain e although CP437 has ë, because the chain finishes with Latin-ASCII.
  EXPECT_EQ(Utf8ToCp437("Хрущёв"), "Khrushchev");
  EXPECT_EQ(Utf8ToCp437("Ελένη"), "Eleni");
  // Capitals are for names; a note in a script without them stays as it comes.
  EXPECT_EQ(ToCp437("김민준", TextKind::kName).text, "Gim Minjun");
  EXPECT_EQ(Utf8ToCp437("김민준"), "gimminjun");
}

TEST(TextConversion, Cp437SaysWhatItTransliteratedAndWhatIsLeftAsQuestionMarks) {
  struct Case {
    const char* utf8;
    bool transliterated;
    // Counts characters, not bytes, that found no equivalent: the four-byte pizza sign adds one. A
    // question mark already in the text adds nothing.
    int unknown;
  };
  const Case cases[] = {
      {"Müller ?", false, 0},  // CP437 has ü; the "?" is the text's own
      {"Jose\u0301", false, 0}, {"Łódź", true, 0}, {"محمد علي", true, 0}, {"🍕 Pizza ☎", true, 2},
  };
  for (const Case& c : cases) {
    Cp437Text text = ToCp437(c.utf8);
    EXPECT_EQ(text.transliterated, c.transliterated) << c.utf8;
    EXPECT_EQ(text.unknown, c.unknown) << c.utf8;
  }
}

TEST(TextConversion, EveryCp437CharacterGoesThereAndBack) {
  std::string all;
  // The counter is an int since an unsigned char could never reach 256. Control codes and 127 are
  // left out, which leaves 223 characters.
  for (int byte = 32; byte < 256; ++byte) {
    if (byte != 127) all += static_cast<char>(byte);
  }
  std::string utf8 = Cp437ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  // Greek letters of CP437 stand side by side in this string, and they too must come back as their
  // own bytes, not romanised.
  EXPECT_EQ(Utf8ToCp437(utf8), all);
}

TEST(TextConversion, CharsetsAndUtf8Validity) {
  EXPECT_EQ(CharsetToUtf8("Ren\xE9"
                          "e",
                          "ISO-8859-1"),
            "Renée");
  EXPECT_EQ(CharsetToUtf8("\x8E", "IBM437"), "Ä");
  EXPECT_FALSE(CharsetToUtf8("a", "X-NOSUCH"));
  EXPECT_FALSE(CharsetToUtf8("\xC3", "UTF-8"));
  // glibc's UCS-4 passes a value past U+10FFFF on as bytes that are no UTF-8.
  EXPECT_EQ(CharsetToUtf8(std::string("\0\0\0A", 4), "UCS-4"), "A");
  // The length is passed because the bytes begin with NUL, which would end a C string. The valid
  // "A" in front does not rescue the result: one bad value fails the whole text.
  EXPECT_FALSE(CharsetToUtf8(std::string("\0\0\0A\x7F\xFF\xFF\xFF", 8), "UCS-4"));
  // 0x00110000 is the first value past U+10FFFF.
  EXPECT_FALSE(CharsetToUtf8(std::string("\0\x11\0\0", 4), "UCS-4"));
  for (const char* good : {"", "abc", "Zoë", "李", "\xF0\x9F\x93\x9E"}) {
    EXPECT_TRUE(IsValidUtf8(good)) << good;
  }
  // In order: a lead byte alone, a sequence cut short, an overlong NUL, the surrogate U+D800, a
  // value past U+10FFFF, and a continuation byte without a lead.
  for (const char* bad :
       {"\xE9", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  }
}

TEST(TextConversion, AFileIsReadByItsMarkOrItsGivenCharset) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> charset;
    std::string utf8;  // or "line N: error"
  };
  const Case cases[] = {
      {"UTF-8 as it is", "Zo\xC3\xAB\n", std::nullopt, "Zo\xC3\xAB\n"},
      {"UTF-8 with its mark", "\xEF\xBB\xBFZ\n", std::nullopt, "Z\n"},
      {"UTF-16 LE by its mark", "\xFF\xFEZ\0\xEB\0\n\0"s, std::nullopt, "Z\xC3\xAB\n"},
      {"UTF-16 BE by its mark", "\xFE\xFF\0Z\0\xEB\0\n"s, std::nullopt, "Z\xC3\xAB\n"},
      {"a charset given", "Ren\xE9\x80\n", "WINDOWS-1252", "Ren\xC3\xA9\xE2\x82\xAC\n"},
      {"a given charset's own mark goes", "\xFF\xFEZ\0"s, "UTF-16", "Z"},
      {"UTF-16 cut inside a character",
       "\xFF\xFE"
       "a\0\n\0b\0\n\0\x3D\xD8"s,
       std::nullopt,
       "line 3: the text is not valid UTF-16LE, which its byte order mark says it is"},
      {"not valid in the charset given", "a\n\x81\n", "WINDOWS-1252",
       "line 2: the text is not valid WINDOWS-1252 (is that its charset?)"},
      {"UTF-16 without a mark", "a\0\n\0"s, std::nullopt,
       "line 1: the file holds NUL bytes: it may be UTF-16 without a byte order mark (give "
       "--charset UTF-16LE or --charset UTF-16BE)"},
  };
  for (const Case& c : cases) {
    FileText text = FileTextToUtf8(c.bytes, c.charset);
    std::string got = text.error.empty()
                          ? text.utf8
                          : "line " + std::to_string(text.errorLine) + ": " + text.error;
    EXPECT_EQ(got, c.utf8) << c.what;
    // A given charset or a UTF-16 mark counts as a conversion, even when it fails. Merely removing
    // a UTF-8 mark does not.
    EXPECT_EQ(text.converted, c.charset.has_value() || c.bytes.substr(0, 2) == "\xFF\xFE" ||
                                  c.bytes.substr(0, 2) == "\xFE\xFF")
        << c.what;
  }
}

// Only runs with control characters shrink: "\r\n" between words gives one blank, while two
// ordinary blanks inside the text stay two. Blanks at both ends go.
TEST(TextConversion, SingleLineTurnsControlRunsIntoOneBlank) {
  EXPECT_EQ(SingleLine("  a\r\nb\tc\x1B\x7F"
                       "d  "),
            "a b c d");
  EXPECT_EQ(SingleLine("\r\n"), "");
  EXPECT_EQ(SingleLine("two  blanks"), "two  blanks");
}

}  // namespace
