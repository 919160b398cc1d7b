// Text conversion over any bytes: UTF-8 to CP437, CP437 to UTF-8 and back,
// and any charset iconv knows to UTF-8, for a text and for a whole file. Whatever a conversion
// gives as UTF-8 is valid UTF-8, CP437 text comes back from UTF-8 as it was, and a single line
// holds no control character and no blank at either end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "iconv_charsets.h"
#include "text/text_conversion.h"

namespace {

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 128) return false;
  return true;
}

void CheckSingleLine(std::string_view text) {
  const std::string line = SingleLine(text);
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    FUZZ_CHECK(byte >= 32 && byte != 127, "a control character in a single line");
  }
  FUZZ_CHECK(line.empty() || (line.front() != ' ' && line.back() != ' '), "a blank at an end");
}

}  // namespace

// The first two bytes pick the charset; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const char* charset = kIconvCharsets[(data[0] | data[1] << 8) % kIconvCharsetCount];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string utf8 = Cp437ToUtf8(text);
  FUZZ_CHECK(IsValidUtf8(utf8), "CP437 gave bytes that are not UTF-8");
  FUZZ_CHECK(Utf8ToCp437(utf8) == text, "CP437 to UTF-8 and back changed the text");

  const std::string cp437 = Utf8ToCp437(text);
  if (IsAscii(text)) FUZZ_CHECK(cp437 == text, "ASCII changed on its way to CP437");

  if (const std::optional<std::string> converted = CharsetToUtf8(text, charset))
    FUZZ_CHECK(IsValidUtf8(*converted), "a conversion to UTF-8 gave bytes that are not UTF-8");
  const FileText file =
      FileTextToUtf8(text, data[0] & 1 ? std::optional<std::string>(charset) : std::nullopt);
  if (file.error.empty() && file.converted)
    FUZZ_CHECK(IsValidUtf8(file.utf8), "a file made UTF-8 is not UTF-8");
  if (!file.error.empty()) FUZZ_CHECK(file.errorLine >= 1, "a file refused without its line");
  CheckSingleLine(text);
  return 0;
}
