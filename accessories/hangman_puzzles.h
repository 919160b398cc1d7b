// The hangman game's built-in puzzles: 100 phrases of capital letters,
// blanks and apostrophes, their topics following 1-5 in turn.
#pragma once

#include <array>

struct HangmanPuzzle {
  int topic;  // 1-5, an index into kHangmanTopics from 1
  const char* phrase;
};

inline constexpr int kHangmanPuzzleCount = 100;
inline constexpr int kHangmanPhraseLimit = 25;

extern const std::array<const char*, 5> kHangmanTopics;
extern const std::array<HangmanPuzzle, kHangmanPuzzleCount> kHangmanPuzzles;
