/*
 * Plays hangman in a pop-up window, one puzzle after another, until Escape or a help answer leads
 * away. Hangman draws the fixed parts once, then StartPuzzle clears the lower rows, picks a phrase
 * and resets the Game that the later steps share. A new letter goes through Guess, which marks it
 * on the board, fills in its places or adds a part to the figure, and sets ended on a win or a
 * loss. Enter also sets ended by showing the phrase. Once it is set, letters are ignored and the
 * next Enter starts another puzzle.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "accessories/hangman_puzzles.h"
#include "accessories/screens.h"
#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "toolkit/console_services.h"

namespace {
constexpr int kWidth = 56;
constexpr int kLosingGuess = 6;

// The figure grows one part a wrong guess; each picture replaces the one
// before it on its row.
struct GallowsPart {
  const char* picture;
  int row;
};
constexpr std::array<GallowsPart, kLosingGuess> kGallowsParts = {{
    {" O ", 5},
    {" \xB3 ", 6},
    {"\xDA\xB4 ", 6},
    {"\xDA\xC5\xBF", 6},
    {"\xDA\xD9 ", 7},
    {"\xDA\xC1\xBF", 7},
}};
// The middle of a three-character picture falls in column 26, under the left end of the beam.
constexpr int kFigureColumn = 25;

// Both letters and found count positions, not different letters: BOOK has 4, and guessing O finds
// 2 of them. The puzzle pointer refers to an entry of the built-in table and owns nothing.
struct Game {
  const HangmanPuzzle* puzzle = nullptr;
  std::string phrase;
  int offset = 0;   // the phrase starts in column offset + 3
  int letters = 0;  // letter positions of the phrase
  int found = 0;    // letter positions found
  int wrong = 0;    // wrong guesses, 0-6
  std::array<bool, 26> guessed{};
  bool ended = false;
};

int CentringOffset(int length) {
  // A phrase of 25 characters gives 15 and so runs from column 18 to 42. The half is dropped for
  // even lengths: 10 gives 22.
  return (55 - length) / 2;
}

bool IsLetter(char c) {
  return c >= 'A' && c <= 'Z';
}

void DrawRules(Desk& desk) {
  for (int row : {2, 13, 15})
    PrintAt(desk, kPopup, row, 1, kYellow, kBlack, std::string(kWidth, '\xC4'));
}

// The post rows start with blanks so that drawing the gallows again wipes
// the figure off.
void DrawGallows(Desk& desk) {
  PrintAt(desk, kPopup, 4, 26, kYellow, kBlack, "\xD5" + std::string(5, '\xCD') + "\xBB");
  for (int row = 5; row <= 8; ++row)
    PrintAt(desk, kPopup, row, 1, kYellow, kBlack, std::string(31, ' ') + "\xBA");
  PrintAt(desk, kPopup, 9, 21, kYellow, kBlack,
          "\xC9" + std::string(10, '\xCD') + "\xCA" + std::string(6, '\xCD') + "\xBB");
  PrintAt(desk, kPopup, 10, 21, kYellow, kBlack, "\xC8" + std::string(17, '\xCD') + "\xBC");
}

// One line across the window with a tee in every even column 2-54.
std::string BoardEdge(char tee) {
  std::string edge = std::string(kWidth, '\xC4');
  // The 27 even columns bound 26 cells, one for each letter of the alphabet.
  for (int column = 2; column <= 54; column += 2) edge[column - 1] = tee;
  return edge;
}

void DrawBoardAndLegend(Desk& desk) {
  std::string cells = std::string(kWidth, ' ');
  for (int column = 2; column <= 54; column += 2) cells[column - 1] = '\xB3';
  PrintAt(desk, kPopup, 20, 1, kYellow, kBlack, BoardEdge('\xC2'));
  PrintAt(desk, kPopup, 21, 1, kYellow, kBlack, cells);
  PrintAt(desk, kPopup, 22, 1, kYellow, kBlack, BoardEdge('\xC1'));
  PrintAt(desk, kPopup, 23, 3, kLightCyan, kBlack, "Escape");
  PrintAt(desk, kPopup, 23, 9, kWhite, kBlack, " - Exit      ");
  PrintAt(desk, kPopup, 23, 22, kLightCyan, kBlack, "Enter");
  PrintAt(desk, kPopup, 23, 27, kWhite, kBlack, " - Solve And Go To Next Puzzle");
}

// A fresh seed from the clock for every puzzle, then entry 1-100.
const HangmanPuzzle& ChoosePuzzle(Desk& desk) {
  // At noon the seed is 4,320,000; a whole day stays within 8,640,000 and fits 32 bits. The
  // calculator draws from this same generator.
  desk.services.random.Seed(
      static_cast<std::uint32_t>(desk.services.clock.SecondsSinceMidnight() * 100));
  int n = static_cast<int>(desk.services.random.NextUnit() * kHangmanPuzzleCount) + 1;
  // A draw of 0.5 gives entry 51. The clamp keeps a draw of exactly 1, which would give 101,
  // inside the table.
  n = std::clamp(n, 1, kHangmanPuzzleCount);
  return kHangmanPuzzles[static_cast<std::size_t>(n - 1)];
}

void DrawTopic(Desk& desk, int topic) {
  const std::string label = "TOPIC: ";
  const std::string name = kHangmanTopics[static_cast<std::size_t>(topic - 1)];
  int column = CentringOffset(static_cast<int>(label.size() + name.size())) + 3;
  // StartPuzzle does not clear row 14, so the old topic is wiped here: these blanks cover its left
  // part and the eight after the name its right end. A line of 22 characters ends in column 40 and
  // one of 12 in column 35, which leaves 5 cells to wipe.
  PrintAt(desk, kPopup, 14, 3, kYellow, kBlack, std::string(32, ' '));
  PrintAt(desk, kPopup, 14, column, kLightCyan, kBlack, label);
  PrintAt(desk, kPopup, 14, column + static_cast<int>(label.size()), kWhite, kBlack,
          name + std::string(8, ' '));
}

int PhraseColumn(const Game& game, int position) {
  return game.offset + position + 2;
}

void StartPuzzle(Desk& desk, Game& game) {
  for (int row = 16; row <= 23; ++row)
    PrintAt(desk, kPopup, row, 1, kYellow, kBlack, std::string(kWidth, ' '));
  DrawBoardAndLegend(desk);

  // This must come before the Game is filled in, as it drops the guesses, the counts and the ended
  // flag of the last puzzle.
  game = Game{};
  game.puzzle = &ChoosePuzzle(desk);
  game.phrase = game.puzzle->phrase;
  DrawTopic(desk, game.puzzle->topic);

  game.offset = CentringOffset(static_cast<int>(game.phrase.size()));
  for (std::size_t i = 0; i < game.phrase.size(); ++i) {
    char c = game.phrase[i];
    int column = PhraseColumn(game, static_cast<int>(i) + 1);
    if (c != ' ') PrintAt(desk, kPopup, 18, column, kWhite, kBlack, "-");
    // Blanks and apostrophes are shown from the start and not counted, since no guess can find
    // them and found would never reach letters. IT'S counts 3.
    if (IsLetter(c)) {
      ++game.letters;
    } else {
      PrintAt(desk, kPopup, 17, column, kLightCyan, kBlack, std::string(1, c));
    }
  }
  desk.wm.WRefresh();
}

void RevealPhrase(Desk& desk, const Game& game) {
  PrintAt(desk, kPopup, 17, PhraseColumn(game, 1), kLightCyan, kBlack, game.phrase);
}

void Guess(Desk& desk, Game& game, char letter) {
  // The letter must be a capital not guessed before, which the key loop checks; a repeat would add
  // its hits to found a second time.
  game.guessed[static_cast<std::size_t>(letter - 'A')] = true;
  // A is 65 and lands in column 3, Z is 90 and lands in column 53: the odd columns between the
  // board's dividers.
  PrintAt(desk, kPopup, 21, 2 * letter - 127, kLightCyan, kBlack, std::string(1, letter));

  int hits = 0;
  for (std::size_t i = 0; i < game.phrase.size(); ++i) {
    if (game.phrase[i] != letter) continue;
    PrintAt(desk, kPopup, 17, PhraseColumn(game, static_cast<int>(i) + 1), kLightCyan, kBlack,
            std::string(1, letter));
    ++hits;
  }
  game.found += hits;

  if (hits == 0) {
    // The index is the count before this guess, so the sixth wrong guess takes element 5 and
    // raises the count to 6. The ended flag then keeps further letters from indexing past the last
    // part.
    const GallowsPart& part = kGallowsParts[static_cast<std::size_t>(game.wrong++)];
    PrintAt(desk, kPopup, part.row, kFigureColumn, kWhite, kBlack, part.picture);
    if (game.wrong == kLosingGuess) {
      PrintAt(desk, kPopup, 19, 19, kLightRed, kBlack, "Sorry, You Didn't Win!");
      RevealPhrase(desk, game);
      game.ended = true;
    }
  } else if (game.found == game.letters) {
    PrintAt(desk, kPopup, 19, 21, kLightRed, kBlack, "We've Got A Winner!");
    game.ended = true;
  }
  desk.wm.WRefresh();
}

void OpenHangmanWindow(Desk& desk) {
  OpenPopup(desk, kPopup, 2, 24, 23, kWidth, kUnframed, kYellow);
  desk.wm.WFrame(kPopup, kPopupFrame, kYellow, kBlack);
  PrintAt(desk, kPopup, 1, 1, kWhite, kBlue,
          std::string(25, ' ') + "HANGMAN" + std::string(24, ' '));
  DrawRules(desk);
  DrawGallows(desk);
  desk.popup.movableBounds = {2, 24, 2, 2};
}

}  // namespace

Next Hangman(Desk& desk) {
  OpenHangmanWindow(desk);
  Game game;
  // The refresh at its end also brings up the rules and the gallows, which are drawn without one.
  StartPuzzle(desk, game);

  while (true) {
    KeyCode key = PollKey(desk);
    if (key.empty()) continue;
    HelpAnswer help = AnswerHelp(desk, "G - Hangman");
    if (help.next) return *help.next;
    if (help.asked) continue;
    int scanCode = ScanCodeOf(key);
    if (scanCode >= 0) {
      MovePopup(desk, scanCode);
      continue;
    }
    char c = CapitalKey(key)[0];
    if (c == key::kEsc) return ReturnToMain(desk);
    if (c == key::kEnter) {
      if (game.ended) {
        DrawGallows(desk);
        DrawRules(desk);
        StartPuzzle(desk, game);
      } else {
        // Giving up takes one Enter and moving on takes another, so the player can read the answer
        // first.
        RevealPhrase(desk, game);
        game.ended = true;
        desk.wm.WRefresh();
      }
    } else if (!game.ended && IsLetter(c) && !game.guessed[static_cast<std::size_t>(c - 'A')]) {
      Guess(desk, game, c);
    }
  }
}
