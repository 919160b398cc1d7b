// Terminal input to KeyCodes with PC scan codes. Fed the bytes the terminal
// sends and the time each arrived; it tells a lone Esc from an escape
// sequence by the gap after it, so it is tested with no terminal at all.
// An Esc followed by anything that is no sequence is that Esc and that key:
// Esc and a letter typed fast, or two keystrokes a network bunched together
// (the desk has no Alt keys, so Esc with a key is never one).
//
// Keys come as the PC keyboard gives them with Num Lock on: the keypad types
// its digits and signs in either keypad mode, Shift with a cursor key is
// that key, and a key the PC gives a code the desk never tests (Ctrl or Alt
// with an arrow, Shift with a function key, F11) is no key. Every other
// complete control sequence (a report the terminal answers, a colour reply,
// a paste marker, a mouse report) is swallowed whole, whatever its length.
// A sequence a network split after its Esc for longer than the delay is
// the Esc, and its tail, arriving within a second, is swallowed.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"

// A key as the terminal's own description spells it; it wins over the
// parser's knowledge of the usual terminals.
struct TerminalKey {
  std::string sequence;  // the bytes, from the Esc on
  KeyCode key;           // empty: a key the desk has no code for
};

// A character CP437 lacks as the CP437 text it is written with (ı as "i",
// ş as "s"); "?" or empty where nothing fits.
using CharacterFallback = std::function<std::string(char32_t)>;

// What the terminal's bytes 128-255 are: UTF-8, or one character each in
// the 8-bit charset of the locale, given as each byte's CP437 code (0 for
// none: the byte types nothing). A UTF-8 character CP437 lacks types its
// `fallback`, when there is one.
struct InputCharset {
  bool utf8 = true;
  std::array<std::uint8_t, 128> codes{};
  CharacterFallback fallback;
};

class KeyParser {
 public:
  // Long enough for an arrow key's bytes split by a pause on a network link
  // (a lost packet, a busy Wi-Fi), short enough that Esc still feels
  // immediate (a tenth of a second is about where a wait starts to show).
  static constexpr int kDefaultEscDelayMs = 100;
  // Over ssh a key's bytes cross the network after its Esc; a third of a
  // second still feels like a key, and covers a slow link's pauses.
  static constexpr int kRemoteEscDelayMs = 300;
  // How long after a sequence was cut off (its Esc already a key) the rest
  // of it may still come, to be swallowed rather than typed.
  static constexpr int kLateTailMs = 1000;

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
  // Whether an Esc, an escape sequence or the late tail of one is waiting
  // for its next byte before its keys can be told.
  bool Pending() const { return state_ != State::kNone || !lateHeld_.empty(); }
  // Milliseconds from `nowMs` until Tick can decide what is pending; 0 when
  // nothing is pending or the delay has passed.
  int MsUntilDecided(std::int64_t nowMs) const;

  // The Esc delay from the ESCDELAY setting (milliseconds), else the
  // default: the longer one when the terminal is `remote` (over ssh).
  static int EscDelayFromSetting(const char* value, bool remote = false);

 private:
  enum class State {
    kNone,
    kEsc,         // an Esc (two when `altEsc_`): maybe a key, maybe the start of more
    kIntroducer,  // Esc and a byte that may open a sequence ([ O ] P), nothing after it yet
    kControl,     // inside ESC [ or ESC O, up to the final byte
    kString,      // inside ESC ] or ESC P, up to BEL or ESC backslash
    kStringEsc,   // an Esc inside a string
    kMouse,       // the three bytes of an X10 mouse report, after ESC [ M
  };
  // After a sequence was cut off: what of its tail may still come.
  enum class Late {
    kNone,
    kIntroducer,  // its Esc timed out alone: [ or O may follow
    kControl,     // inside it: parameters up to a final byte
  };

  void FeedFresh(int byte);
  void FeedPlain(int byte);
  void FeedUtf8(int byte);
  void FeedEscape(int byte);
  void FeedEsc(int byte);
  void FeedIntroducer(int byte);
  void FeedControl(int byte);
  void FeedString(int byte);
  void FeedMouse(int byte);
  // True when the byte belongs to the late tail of a sequence cut off.
  bool FeedLate(int byte);
  void ExpectLateTail(Late late, std::int64_t fromMs, std::string held = {});
  void ReleaseLateTail();
  void StartEscape();
  void Finish(const KeyCode& key);
  // What is pending ends here: the delay ran out at `timedOutAtMs`, or
  // (nothing) a byte came that cannot go on with it.
  void CutShort(std::optional<std::int64_t> timedOutAtMs = std::nullopt);
  const TerminalKey* TerminalKeyOf(const std::string& sequence) const;
  bool StartsTerminalKey(const std::string& sequence) const;
  void PushCharacter(std::uint8_t code);
  void PushCharacter(char32_t cp);
  void Push(const KeyCode& key) { ready_.push_back(key); }

  int escDelayMs_;
  InputCharset charset_;
  std::vector<TerminalKey> terminalKeys_;
  std::deque<KeyCode> ready_;
  State state_ = State::kNone;
  std::string escape_;     // the sequence so far, from its own Esc on
  bool overlong_ = false;  // more came than escape_ keeps: no key, only swallowed
  std::int64_t lastEscapeByteMs_ = 0;
  std::int64_t nowMs_ = 0;
  char32_t utf8Code_ = 0;
  int utf8Needed_ = 0;
  char32_t utf8Min_ = 0;
  int mouseBytesLeft_ = 0;
  Late late_ = Late::kNone;
  std::int64_t lateUntilMs_ = 0;
  std::string lateHeld_;  // the tail so far: typed after all if it turns out to be none
};
