// The input pump: what the terminal sends, read without waiting, becomes
// KeyCodes through the KeyParser, which knows the keys the terminal's
// description names and reads typed characters in the locale's charset;
// the wait for a key sleeps in poll until a key, the other descriptor, a
// signal or the time.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/linux/key_parser.h"

struct _win_st;  // ncurses' WINDOW

class TerminalInput {
 public:
  explicit TerminalInput(std::FILE* in) : in_(in) {}

  // Once ncurses runs on the terminal, in the locale the desk uses; End
  // before it stops.
  void Begin();
  // Bytes the terminal sent before Begin, read by someone else, as if they
  // came now.
  void Feed(std::string_view bytes);
  // How a typed character CP437 lacks is typed (from the next Begin on).
  void TypeUnknownCharactersAs(CharacterFallback fallback) { fallback_ = std::move(fallback); }
  void End();

  // Takes in what the terminal has sent; `discard` drops the finished keys
  // (typed at a desk the user cannot see). The next key, or the empty text.
  KeyCode ReadKey(bool discard);
  // Sleeps until a key is there, input comes on `alsoDescriptor` (unless
  // -1), a signal arrives, the input ends or `ms` have passed.
  // `beforeReading` runs before each read of the terminal and returns true
  // when the wait should end (the terminal was resized).
  void Wait(int ms, int alsoDescriptor, const std::function<bool()>& beforeReading);
  // True once the terminal's input has ended for good.
  bool Ended() const { return ended_; }

 private:
  // Reads what ncurses has for us; how many inputs it gave.
  int Take();

  std::FILE* in_;
  // Keys are read through a pad: reading from it never refreshes anything,
  // so ncurses writes nothing of its own.
  _win_st* pad_ = nullptr;
  KeyParser parser_;
  CharacterFallback fallback_;
  bool ended_ = false;
};
