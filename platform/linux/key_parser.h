// Terminal input to KeyCodes with PC scan codes. Fed the bytes the terminal
// sends and the time each arrived; it tells a lone Esc from an escape
// sequence, and from Alt with a key (which terminals send as Esc and the
// key), by the gap after it, so it is tested with no terminal at all.
//
// Keys come as the PC keyboard gives them with Num Lock on: the keypad types
// its digits and signs in either keypad mode, Shift with a cursor key is
// that key, and a key the PC gives a code the desk never tests (Ctrl or Alt
// with an arrow, Shift with a function key, F11) is no key. Every other
// complete control sequence (a report the terminal answers, a colour reply,
// a paste marker) is swallowed whole, whatever its length.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"

// A key as the terminal's own description spells it; it wins over the
// parser's knowledge of the usual terminals.
struct TerminalKey {
  std::string sequence;  // the bytes, from the Esc on
  KeyCode key;           // empty: a key the desk has no code for
};

// What the terminal's bytes 128-255 are: UTF-8, or one character each in
// the 8-bit charset of the locale, given as each byte's CP437 code (0 for
// none: the byte types nothing).
struct InputCharset {
  bool utf8 = true;
  std::array<std::uint8_t, 128> codes{};
};

class KeyParser {
 public:
  // Long enough for an arrow key's bytes split by a pause on a network link
  // (a lost packet, a busy Wi-Fi), short enough that Esc still feels
  // immediate (a tenth of a second is about where a wait starts to show).
  static constexpr int kDefaultEscDelayMs = 100;

  explicit KeyParser(int escDelayMs = kDefaultEscDelayMs, InputCharset charset = {},
                     std::vector<TerminalKey> terminalKeys = {});

  // One input byte (0-255) that arrived at `nowMs`.
  void FeedByte(int byte, std::int64_t nowMs);
  // No input came up to `nowMs`: an Esc or a cut-off sequence whose delay
  // has passed is decided.
  void Tick(std::int64_t nowMs);

  bool HasKey() const { return !ready_.empty(); }
  // The oldest finished key; the empty KeyCode when there is none.
  KeyCode TakeKey();
  // Whether an Esc or an escape sequence is waiting for its next byte.
  bool Pending() const { return state_ != State::kNone; }
  // Milliseconds from `nowMs` until Tick can decide what is pending; 0 when
  // nothing is pending or the delay has passed.
  int MsUntilDecided(std::int64_t nowMs) const;

  // The Esc delay from the ESCDELAY setting (milliseconds), else the default.
  static int EscDelayFromSetting(const char* value);

 private:
  enum class State {
    kNone,
    kEsc,         // an Esc (two when `altEsc_`): maybe a key, maybe the start of more
    kIntroducer,  // Esc and a byte that may open a sequence ([ O ] P), nothing after it yet
    kControl,     // inside ESC [ or ESC O, up to the final byte
    kString,      // inside ESC ] or ESC P, up to BEL or ESC backslash
    kStringEsc,   // an Esc inside a string
  };

  void FeedFresh(int byte);
  void FeedPlain(int byte);
  void FeedUtf8(int byte);
  void FeedEscape(int byte);
  void FeedEsc(int byte);
  void FeedIntroducer(int byte);
  void FeedControl(int byte);
  void FeedString(int byte);
  void StartEscape();
  void Finish(const KeyCode& key);
  void CutShort();
  const TerminalKey* TerminalKeyOf(const std::string& sequence) const;
  bool StartsTerminalKey(const std::string& sequence) const;
  void PushCharacter(std::uint8_t code);
  void PushAlt(int byte);
  void Push(const KeyCode& key) { ready_.push_back(key); }

  int escDelayMs_;
  InputCharset charset_;
  std::vector<TerminalKey> terminalKeys_;
  std::deque<KeyCode> ready_;
  State state_ = State::kNone;
  bool altEsc_ = false;    // an Esc came before this one: Alt with what follows
  std::string escape_;     // the sequence so far, from its own Esc on
  bool overlong_ = false;  // more came than escape_ keeps: no key, only swallowed
  std::int64_t lastEscapeByteMs_ = 0;
  std::int64_t nowMs_ = 0;
  char32_t utf8Code_ = 0;
  int utf8Needed_ = 0;
  char32_t utf8Min_ = 0;
  bool altCharacter_ = false;  // the character being decoded came right after an Esc
};
