// The input pump: what the terminal sends, read without waiting in blocks
// (a pasted burst is a few reads, not one per byte), becomes KeyCodes
// through the KeyParser, which knows the keys the terminal's description
// names and reads typed characters in the locale's charset; the wait for a
// key sleeps in poll until a key, the other descriptor, a signal or the time.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/linux/key_parser.h"

class TerminalInput {
 public:
  explicit TerminalInput(std::FILE* in) : in_(in) {}

  // Once the terminal is in the desk's raw modes, in the locale the desk
  // uses; End before they are given back.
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
  // Takes in what the terminal has sent: whether a finished key waits.
  bool KeyWaiting();
  // Sleeps until a key is there, input comes on `alsoDescriptor` (unless
  // -1), a signal arrives, the input ends or `ms` have passed.
  // `beforeReading` runs before each read of the terminal and returns true
  // when the wait should end (the terminal was resized).
  void Wait(int ms, int alsoDescriptor, const std::function<bool()>& beforeReading);
  // True once the terminal's input has ended for good.
  bool Ended() const { return ended_; }

 private:
  // Reads what the terminal has sent, without waiting; how many bytes.
  int Take();

  std::FILE* in_;
  bool begun_ = false;
  KeyParser parser_;
  CharacterFallback fallback_;
  bool ended_ = false;
};
