// Terminal input to KeyCodes with PC scan codes. Fed what ncurses reads (its
// key codes for the keys it knows, bytes for everything else) and the time
// of each; it tells a lone Esc from an escape sequence, and from Alt with a
// key (which terminals send as Esc and the key), by the gap after it, so it
// is tested with no terminal at all.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/console.h"

class KeyParser {
 public:
  static constexpr int kDefaultEscDelayMs = 25;

  // `utf8`: bytes 128-255 are UTF-8; otherwise each is a Latin-1 character.
  explicit KeyParser(int escDelayMs = kDefaultEscDelayMs, bool utf8 = true);

  // One ncurses key code (KEY_MIN and above) read at `nowMs`.
  void FeedKeyCode(int code, std::int64_t nowMs);
  // One input byte (0-255) read at `nowMs`.
  void FeedByte(int byte, std::int64_t nowMs);
  // No input came up to `nowMs`: an Esc or a cut-off sequence whose delay
  // has passed becomes keys.
  void Tick(std::int64_t nowMs);

  bool HasKey() const { return !ready_.empty(); }
  // The oldest finished key; the empty KeyCode when there is none.
  KeyCode TakeKey();
  // Whether an Esc or an escape sequence is waiting for its next byte.
  bool Pending() const { return !escape_.empty(); }
  // Milliseconds from `nowMs` until Tick can decide the pending Esc; 0 when
  // nothing is pending or the delay has passed.
  int MsUntilDecided(std::int64_t nowMs) const;

  // The Esc delay from the ESCDELAY setting (milliseconds), else the default.
  static int EscDelayFromSetting(const char* value);

 private:
  void FeedFresh(int byte);
  void FeedPlain(int byte);
  void FeedUtf8(int byte);
  void FeedEscape(int byte);
  void FinishEscape();
  void FlushEscapeAsKeys();
  void PushCharacter(std::uint8_t code);
  void PushAlt(int byte);
  void Push(const KeyCode& key) { ready_.push_back(key); }

  int escDelayMs_;
  bool utf8_;
  std::deque<KeyCode> ready_;
  std::string escape_;  // the Esc and what followed it so far
  std::int64_t lastEscapeByteMs_ = 0;
  std::int64_t nowMs_ = 0;
  char32_t utf8Code_ = 0;
  int utf8Needed_ = 0;
  char32_t utf8Min_ = 0;
  bool altCharacter_ = false;  // the character being decoded came right after an Esc
};
