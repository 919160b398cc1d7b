/*
 * Checks the puzzle list against its rules, then plays whole games through Hangman on a scripted
 * console and reads the outcome back from the screen. A test queues one random value for each
 * puzzle the game will draw, using Pick, then queues the keys, then calls Run. Run ends when the
 * keys are used up and leaves the window open, so Text, Attr and Figure can examine it afterwards.
 * The random values and the keys are separate queues, each used in order, and a test may call Run
 * again for a new game on the same desk.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "accessories/hangman_puzzles.h"
#include "accessories/screens.h"
#include "codes/scan_codes.h"
#include "fakes/desk_fixture.h"
#include "fakes/screen_text.h"
#include "toolkit/console_services.h"

TEST(HangmanPuzzlesTest, EveryEntryKeepsTheListsRules) {
  std::set<std::string> seen;
  for (int n = 1; n <= kHangmanPuzzleCount; ++n) {
    const HangmanPuzzle& puzzle = kHangmanPuzzles[static_cast<std::size_t>(n - 1)];
    std::string phrase = puzzle.phrase;
    SCOPED_TRACE(phrase);
    // The topics must cycle 1 to 5 through the list, so an entry inserted in the middle breaks the
    // check for those after it. Entry 7, for example, needs (7 - 1) % 5 + 1 = 2.
    EXPECT_EQ(puzzle.topic, (n - 1) % 5 + 1) << "entry " << n;
    EXPECT_LE(phrase.size(), 25u);
    EXPECT_EQ(phrase.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ '"), std::string::npos);
    // A phrase without any letter would leave the player nothing to guess.
    EXPECT_NE(phrase.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    EXPECT_NE(phrase.front(), ' ');
    EXPECT_NE(phrase.back(), ' ');
    EXPECT_EQ(phrase.find("  "), std::string::npos);
    // insert reports false in `second` when the phrase is already in the set, which is how a
    // duplicate shows up.
    EXPECT_TRUE(seen.insert(phrase).second) << "twice in the list";
  }
  // Topic numbers start at 1 but this array at 0, so its first and last names are pinned here.
  EXPECT_STREQ(kHangmanTopics[0], "PERSON'S NAME");
  EXPECT_STREQ(kHangmanTopics[4], "CLICHE'S");
}

// The hangman window's interior starts at screen row 2, column 24.
class HangmanTest : public DeskFixture {
 protected:
  void SetUp() override {
    SetUpScreen();
    console.patience = 5;
  }
  // The random value that picks `phrase`.
  void Pick(const std::string& phrase) {
    for (int i = 0; i < kHangmanPuzzleCount; ++i)
      if (phrase == kHangmanPuzzles[static_cast<std::size_t>(i)].phrase) {
        // Aims at the middle of the entry's share of the range from 0 to 1, so that rounding can't
        // tip the choice to a neighbour. With index 3, multiplying back by the count gives about
        // 3.5, which cuts to 3.
        random.script.push_back((i + 0.5) / kHangmanPuzzleCount);
        return;
      }
    // FAIL leaves just this helper. The calling test runs on without a queued value, so later
    // failures in it may follow from this one.
    FAIL() << phrase << " is not in the list";
  }
  // Runs the game over the scripted keys and stops it where they run out.
  void Run() { EXPECT_THROW(Hangman(*desk), std::runtime_error); }
  // Rows and columns count from 1 inside the window. The position is asked for on each call
  // because arrow keys can move the window. With the interior at row 2, column 24, window cell (5,
  // 25) is screen cell (6, 48).
  std::string Text(int row, int column, int width) {
    int top = 0, left = 0;
    desk->wm.WGetPosition(1, top, left);
    return console.Text(top + row - 1, left + column - 1, width);
  }
  std::uint8_t Attr(int row, int column) {
    int top = 0, left = 0;
    desk->wm.WGetPosition(1, top, left);
    return console.AttrAt(top + row - 1, left + column - 1);
  }
  // The hanged figure fills three rows of three cells; the bars between them just separate the
  // rows in the compared string.
  std::string Figure() { return Text(5, 25, 3) + "|" + Text(6, 25, 3) + "|" + Text(7, 25, 3); }
};

TEST_F(HangmanTest, OpensWithTitleGallowsBoardAndLegend) {
  Pick("EAT ONE'S HAT");
  Run();
  // The window in its yellow double frame, from screen row 1, column 23; the
  // apostrophe shows from the start and has its dash.
  EXPECT_EQ(ScreenText(console, 1, 25, 23, 80),
            "╔════════════════════════════════════════════════════════╗\n"
            "║                         HANGMAN                        ║\n"
            "║────────────────────────────────────────────────────────║\n"
            "║                                                        ║\n"
            "║                         ╒═════╗                        ║\n"
            "║                               ║                        ║\n"
            "║                               ║                        ║\n"
            "║                               ║                        ║\n"
            "║                               ║                        ║\n"
            "║                    ╔══════════╩══════╗                 ║\n"
            "║                    ╚═════════════════╝                 ║\n"
            "║                                                        ║\n"
            "║                                                        ║\n"
            "║────────────────────────────────────────────────────────║\n"
            "║                      TOPIC: CLICHE'S                   ║\n"
            "║────────────────────────────────────────────────────────║\n"
            "║                                                        ║\n"
            "║                              '                         ║\n"
            "║                       --- ----- ---                    ║\n"
            "║                                                        ║\n"
            "║─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬──║\n"
            "║ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │  ║\n"
            "║─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴──║\n"
            "║  Escape - Exit      Enter - Solve And Go To Next Puzzle║\n"
            "╚════════════════════════════════════════════════════════╝\n");
  // Colours, at (row, column) inside the window.
  const struct {
    int row, column;
    std::uint8_t attr;
  } colours[] = {
      {1, 1, ColourAttr(15, 1)},   {2, 1, ColourAttr(14, 0)},   {9, 21, ColourAttr(14, 0)},
      {14, 23, ColourAttr(11, 0)}, {14, 30, ColourAttr(15, 0)}, {18, 24, ColourAttr(15, 0)},
      {23, 3, ColourAttr(11, 0)},  {23, 9, ColourAttr(15, 0)},  {23, 22, ColourAttr(11, 0)},
      {23, 27, ColourAttr(15, 0)},
  };
  for (const auto& c : colours)
    EXPECT_EQ(Attr(c.row, c.column), c.attr) << c.row << "," << c.column;
  // The frame lies outside the interior that Attr counts from, so this reads the screen cell
  // directly.
  EXPECT_EQ(console.AttrAt(1, 23), ColourAttr(14, 0));  // the frame
  // The choice reseeds from the clock (noon) first.
  EXPECT_EQ(random.seed, 12u * 3600 * 100);
}

TEST_F(HangmanTest, GuessesTakeEitherCaseAndNothingElse) {
  Pick("EAT ONE'S HAT");
  // Holds both cases, a digit and a punctuation mark. The digit and the mark must neither count as
  // wrong guesses nor appear on the board.
  console.Type("e1!aTOZ");
  Run();
  EXPECT_EQ(Text(17, 24, 13), "EAT O E'   AT");
  EXPECT_EQ(Attr(17, 24), ColourAttr(11, 0));
  // Each letter has a fixed place on the board, two columns apart from column 3: E, four letters
  // after A, stands at 3 + 2 * 4 = 11, and Z at 3 + 2 * 25 = 53.
  EXPECT_EQ(Text(21, 3, 1), "A");
  EXPECT_EQ(Text(21, 11, 1), "E");
  EXPECT_EQ(Text(21, 41, 1), "T");
  EXPECT_EQ(Text(21, 53, 1), "Z");
  EXPECT_EQ(Text(21, 5, 1), " ");  // B not guessed
  EXPECT_EQ(Attr(21, 3), ColourAttr(11, 0));
  EXPECT_EQ(Figure(), " O |   |   ");  // Z was the only wrong guess
  EXPECT_EQ(Attr(5, 26), ColourAttr(15, 0));
  // Row 19 is the message line; blank means the game is still open.
  EXPECT_EQ(Text(19, 1, 56), std::string(56, ' '));
}

TEST_F(HangmanTest, AllLettersFoundIsAWin) {
  Pick("EAT ONE'S HAT");
  // These seven letters are all the different ones in the phrase. The apostrophe and the blanks
  // need no guess, so the H ends the game.
  console.Type("eatONsh");
  console.Type("qx");  // ignored once the game is over
  Run();
  EXPECT_EQ(Text(17, 24, 13), "EAT ONE'S HAT");
  EXPECT_EQ(Text(19, 21, 19), "We've Got A Winner!");
  EXPECT_EQ(Attr(19, 21), ColourAttr(12, 0));
  EXPECT_EQ(Figure(), "   |   |   ");
  EXPECT_EQ(Text(21, 35, 1), " ");  // the Q was not taken
}

TEST_F(HangmanTest, TheSixthWrongGuessLoses) {
  // Five wrong guesses (Z twice counts once) still leave the game open.
  Pick("KING KONG");
  // Z, Q, X and W are four wrong guesses, since the second z is not counted again, and k is right.
  // The V then makes five, one short of losing.
  console.Type("ZzQXWk");
  console.Type("V");
  Run();
  EXPECT_EQ(Figure(), " O |\xDA\xC5\xBF|\xDA\xD9 ");
  EXPECT_EQ(Text(17, 26, 9), "K    K   ");
  EXPECT_EQ(Text(19, 1, 56), std::string(56, ' '));

  // The next Run starts a new game and draws again, so it needs its own random value even for the
  // same phrase.
  Pick("KING KONG");
  console.Type("ZQXWVY");
  console.Type("n");  // too late
  Run();
  EXPECT_EQ(Figure(), " O |\xDA\xC5\xBF|\xDA\xC1\xBF");
  EXPECT_EQ(Text(19, 19, 22), "Sorry, You Didn't Win!");
  EXPECT_EQ(Attr(19, 19), ColourAttr(12, 0));
  EXPECT_EQ(Text(17, 26, 9), "KING KONG");
  EXPECT_EQ(Attr(17, 26), ColourAttr(11, 0));
  EXPECT_EQ(Text(21, 29, 1), " ");  // N after the loss is not on the board
}

TEST_F(HangmanTest, FigurePartsGrowOneWrongGuessAtATime) {
  // Entry n - 1 is the figure after n wrong guesses. A new part may also redraw the cell it joins,
  // as the middle cell of the second row changes from \xB3 to \xB4 to \xC5, so whole rows are
  // compared.
  const char* figures[] = {
      " O |   |   ",
      " O | \xB3 |   ",
      " O |\xDA\xB4 |   ",
      " O |\xDA\xC5\xBF|   ",
      " O |\xDA\xC5\xBF|\xDA\xD9 ",
      " O |\xDA\xC5\xBF|\xDA\xC1\xBF",
  };
  // None of these six letters occurs in KING KONG, so a prefix of n letters is exactly n wrong
  // guesses. A letter of the phrase here would shift the figures that follow.
  const std::string wrong = "QXWVYZ";
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    Pick("KING KONG");
    console.Type(wrong.substr(0, n));
    Run();
    EXPECT_EQ(Figure(), figures[n - 1]);
  }
}

TEST_F(HangmanTest, EnterGivesUpAndShowsTheAnswerWithoutAMessage) {
  Pick("ACID TEST");
  console.Type("cq");
  console.Press(key::kEnter);
  // A z taken as a guess would add to the figure and mark the board at column 53; both are checked
  // below.
  console.Type("z");  // the game is over: not a guess
  Run();
  EXPECT_EQ(Text(17, 1, 56), std::string(25, ' ') + "ACID TEST" + std::string(22, ' '));
  EXPECT_EQ(Attr(17, 26), ColourAttr(11, 0));
  EXPECT_EQ(Text(19, 1, 56), std::string(56, ' '));
  EXPECT_EQ(Figure(), " O |   |   ");
  EXPECT_EQ(Text(21, 53, 1), " ");
}

TEST_F(HangmanTest, EnterAfterTheEndStartsAFreshPuzzle) {
  Pick("KING KONG");
  console.Type("QXWVYZ");
  console.Press(key::kEnter);  // after the loss: the next puzzle
  // Queued before Run, as one Run plays both games: it draws KING KONG first and this phrase after
  // the Enter.
  Pick("ACID TEST");
  console.Type("c");
  Run();
  EXPECT_EQ(Text(14, 1, 56), std::string(22, ' ') + "TOPIC: CLICHE'S" + std::string(19, ' '));
  EXPECT_EQ(Text(17, 1, 56), std::string(26, ' ') + "C" + std::string(29, ' '));
  EXPECT_EQ(Text(18, 1, 56), std::string(25, ' ') + "---- ----" + std::string(22, ' '));
  EXPECT_EQ(Text(19, 1, 56), std::string(56, ' '));
  EXPECT_EQ(Figure(), "   |   |   ");
  EXPECT_EQ(Text(21, 7, 1), "C");
  EXPECT_EQ(Text(21, 35, 1), " ");  // the last game's Q is gone
  // The gallows itself is whole again.
  EXPECT_EQ(Text(5, 32, 1), "\xBA");
  EXPECT_EQ(Text(4, 26, 1), "\xD5");

  // Giving up, then Enter again: the next puzzle after that.
  Pick("ACID TEST");
  // While a game is open the first Enter gives up and shows the answer; the second then draws the
  // next puzzle, here TOP GUN.
  console.Press(key::kEnter);
  console.Press(key::kEnter);
  Pick("TOP GUN");
  console.Type("z");
  Run();
  EXPECT_EQ(Text(14, 1, 56), std::string(20, ' ') + "TOPIC: MOVIE TITLE" + std::string(18, ' '));
  EXPECT_EQ(Text(17, 1, 56), std::string(56, ' '));
  EXPECT_EQ(Text(18, 1, 56), std::string(26, ' ') + "--- ---" + std::string(23, ' '));
  EXPECT_EQ(Figure(), " O |   |   ");  // Z counted in the new game
}

TEST_F(HangmanTest, PhrasesAndTopicsAreCentred) {
  struct Case {
    const char* phrase;
    int firstColumn;
    const char* topic;
    int topicColumn;
  };
  // Both lines start at column 30 minus half their length, the half rounded down. 25 characters
  // start at 30 - 12 = 18, and the 18 of "TOPIC: MOVIE TITLE" at 30 - 9 = 21.
  const Case cases[] = {
      {"A PENNY FOR YOUR THOUGHTS", 18, "TOPIC: CLICHE'S", 23},
      {"ROCKY", 28, "TOPIC: MOVIE TITLE", 21},
      {"ABRAHAM LINCOLN", 23, "TOPIC: PERSON'S NAME", 20},
      {"OSLO NORWAY", 25, "TOPIC: PLACE NAME", 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    std::string phrase = c.phrase;
    int length = static_cast<int>(phrase.size());
    Pick(phrase);
    // Giving up shows the whole phrase at once, so its position can be checked without guessing
    // each letter.
    console.Press(key::kEnter);
    Run();
    // The extra blank on either side proves that the phrase neither starts earlier nor runs on
    // further.
    EXPECT_EQ(Text(17, c.firstColumn - 1, length + 2), " " + phrase + " ");
    EXPECT_EQ(Text(18, c.firstColumn, 1), "-");
    EXPECT_EQ(Text(18, c.firstColumn + length - 1, 1), "-");
    EXPECT_EQ(Text(14, c.topicColumn, static_cast<int>(std::string(c.topic).size())), c.topic);
    EXPECT_EQ(Text(14, c.topicColumn - 1, 1), " ");
  }
}

TEST_F(HangmanTest, ArrowsMoveTheWindowAlongRowTwo) {
  Pick("KING KONG");
  // The window opens with its frame ending at column 80, so Right has no room, and Down is
  // ignored. The two Lefts take the interior from column 24 to 22.
  console.keys = {ExtendedKey(scan::kRight), ExtendedKey(scan::kDown), ExtendedKey(scan::kLeft),
                  ExtendedKey(scan::kLeft)};
  Run();
  int top = 0, left = 0;
  desk->wm.WGetPosition(1, top, left);
  EXPECT_EQ(top, 2);
  EXPECT_EQ(left, 22);
  // More presses than the 22 steps from column 24 to 2, so the rest must stop at the edge, where
  // the frame stands in column 1.
  for (int i = 0; i < 30; ++i) console.keys.push_back(ExtendedKey(scan::kLeft));
  Pick("KING KONG");
  Run();
  desk->wm.WGetPosition(1, top, left);
  EXPECT_EQ(left, 2);
}

TEST_F(HangmanTest, EscapeReturnsToTheCommandLoop) {
  Pick("KING KONG");
  console.Type("k");
  console.Press(key::kEsc);
  // Called directly and not through Run, which expects an exception; Escape makes the game return
  // normally.
  Next next = Hangman(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  EXPECT_TRUE(desk->wm.IsHidden(1));
}

TEST_F(HangmanTest, HelpNamesItsTopicAndTheGameGoesOn) {
  interpreter.programs["less"] = "/usr/bin/less";
  WriteFile("README.DOC", "G - Hangman\r\n");
  Pick("KING KONG");
  console.PressExtended(scan::kF1);
  // This guess is handled after the viewer returns, and both K's appearing shows that the same
  // puzzle went on.
  console.Type("k");
  Run();
  ASSERT_EQ(interpreter.runs.size(), 1u);
  EXPECT_EQ(desk->help.helpTopic, "G - Hangman");
  EXPECT_EQ(Text(17, 26, 9), "K    K   ");
}
