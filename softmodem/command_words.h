// A configured command as the argument vector it runs as. The text is cut
// into words first, as a shell would quote them, and only then is the
// number put into the words: what is dialled can never become a word, an
// option or a second command of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kNumberPlaceholder = "{number}";

struct CommandWords {
  std::vector<std::string> words;
  std::string error;  // empty when the text could be cut into words
};

// Blanks and tabs separate words; '...' keeps everything up to the next
// single quote, "..." keeps everything but a backslash before " or \, and
// a backslash outside quotes keeps the next character as it is. An empty
// text, or one with a quote left open, has no words and says why.
CommandWords SplitCommand(std::string_view text);

// The words with every {number} in them replaced by `number`.
std::vector<std::string> WithNumber(const std::vector<std::string>& words,
                                    const std::string& number);

// Whether some word holds {number}.
bool TakesNumber(const std::vector<std::string>& words);
