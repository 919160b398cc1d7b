/*
 * Cuts a command text into words in one pass, and finds or fills the number placeholder only in
 * words already cut, so that nothing in the number is read as a quote or a blank.
 */
#include "softmodem/command_words.h"

namespace {
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
}  // namespace

CommandWords SplitCommand(std::string_view text) {
  CommandWords result;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsBlank(c)) {
      if (inWord) result.words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    // Set before the quotes are looked at, so that '' still counts as a word, an empty one.
    inWord = true;
    if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) return {{}, "unclosed quote"};
      word.append(text.substr(i + 1, close - i - 1));
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) return {{}, "unclosed quote"};
        if (text[i] == '"') break;
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
          ++i;
        word += text[i];
      }
    } else if (c == '\\') {
      // A backslash that ends the text adds no character.
      if (i + 1 < text.size()) word += text[++i];
    } else {
      word += c;
    }
  }
  if (inWord) result.words.push_back(word);
  if (result.words.empty()) result.error = "empty";
  return result;
}

std::vector<std::string> WithNumber(const std::vector<std::string>& words,
                                    const std::string& number) {
  std::vector<std::string> filled;
  for (std::string word : words) {
    // The search goes on behind the number just put in, so a number that itself held the
    // placeholder could not keep the loop running.
    for (std::size_t at = word.find(kNumberPlaceholder); at != std::string::npos;
         at = word.find(kNumberPlaceholder, at + number.size()))
      word.replace(at, kNumberPlaceholder.size(), number);
    filled.push_back(std::move(word));
  }
  return filled;
}

bool TakesNumber(const std::vector<std::string>& words) {
  for (const std::string& word : words)
    if (word.find(kNumberPlaceholder) != std::string::npos) return true;
  return false;
}
