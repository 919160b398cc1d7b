// rdk14-softmodem's inputs: any command line the desk (or a line's noise)
// sends it, any configured command and any number dialled. A dial string
// is the rest of its line, only digits, + * and # of it are dialled, and
// the number put into a command never adds, splits or joins its words nor
// changes one that does not ask for it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "softmodem/command_words.h"
#include "softmodem/hayes_commands.h"
#include "softmodem/soft_modem.h"

namespace {

void CheckCommandLine(std::string_view line) {
  const ModemRequest request = ParseCommandLine(line);
  if (!request.isCommand) {
    FUZZ_CHECK(!request.hangUp && !request.dialString, "a line that is no command acts");
    return;
  }
  if (request.dialString) {
    const std::string& dial = *request.dialString;
    FUZZ_CHECK(line.size() >= dial.size() && line.substr(line.size() - dial.size()) == dial,
               "the dial string is not the rest of its line");
    for (char c : DialledNumber(dial))
      FUZZ_CHECK((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#',
                 "a dialled character a phone does not dial");
  }
}

void CheckCommandWords(const std::string& text, const std::string& number) {
  const CommandWords command = SplitCommand(text);
  FUZZ_CHECK(command.error.empty() != command.words.empty(), "words and a reason, or neither");
  const std::vector<std::string> filled = WithNumber(command.words, number);
  FUZZ_CHECK(filled.size() == command.words.size(), "the number changed the words");
  for (std::size_t i = 0; i < filled.size(); ++i) {
    if (command.words[i].find(kNumberPlaceholder) == std::string::npos)
      FUZZ_CHECK(filled[i] == command.words[i], "a word without the placeholder changed");
  }
}

}  // namespace

// The input's zero bytes part its texts: a command line, a configured
// command, a number, then the program's arguments.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> texts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      texts.emplace_back();
    } else {
      texts.back() += static_cast<char>(data[i]);
    }
  }
  texts.resize(std::max<std::size_t>(texts.size(), 3));
  CheckCommandLine(texts[0]);
  CheckCommandWords(texts[1], texts[2]);
  ParseSoftModemArguments(std::vector<std::string>(texts.begin() + 3, texts.end()));
  return 0;
}
