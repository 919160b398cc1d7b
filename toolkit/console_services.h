// The small console operations of the toolkit: display detection, colour
// attributes, cell images, the keyboard queue and pauses.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codes/key_codes.h"
#include "platform/clock.h"
#include "platform/console.h"

struct DisplayInfo {
  int displayType;  // 1 MDA, 2 Hercules, 3 CGA, 4 EGA, 5 MCGA, 6 VGA
  int monochrome;   // 1 monochrome, 0 colour
};

// Colour (6, 0) on a terminal with colours, monochrome (1, 1) on one without
// or when NO_COLOR is set (the console answers that).
DisplayInfo DetectDisplay(Console& console);

// 128 when bit 4 of the foreground is set, + 16 x (background AND 15),
// + (foreground AND 15).
std::uint8_t ColourAttr(int foreground, int background);

// Writes `text` with `attr` into an 80-column image from cell
// (row - 1) x 80 + (column - 1) counted from `first`. Nothing is clipped.
void PutCells(std::vector<Cell>& image, int first, std::string_view text, int row, int column,
              std::uint8_t attr);

// The code (0-255) of the n-th character (one-based); -1 past the end.
int CharCodeAt(std::string_view text, int n);

// Where keys come from: the keyboard queue first, then the console. The
// insert toggle flips on every Ins read, whoever reads it.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual KeyCode ReadKey() = 0;
  virtual bool InsertState() const = 0;
  virtual void SetInsertState(bool on) = 0;
};

class Keyboard : public KeySource {
 public:
  explicit Keyboard(Console& console) : console_(console) {}

  // The next key without waiting.
  KeyCode ReadKey() override { return ReadKey(0, -1); }
  // The next key; when none is queued, the console may sleep up to `waitMs`
  // for one (or for input on `alsoDescriptor`, unless -1).
  KeyCode ReadKey(int waitMs, int alsoDescriptor);
  bool InsertState() const override { return insert_; }
  void SetInsertState(bool on) override { insert_ = on; }

  // Empties the queue, then queues the text as keys, at most 15: a code c
  // other than 0 becomes (c, US scan code); 0 followed by s becomes (0, s).
  void StuffKeys(std::string_view text);
  void FlushQueue() { queue_.clear(); }
  // The queued keys as (character, scan code) pairs, oldest first.
  const std::deque<std::pair<std::uint8_t, std::uint8_t>>& Queue() const { return queue_; }

  static constexpr std::size_t kQueueSize = 15;

 private:
  Console& console_;
  std::deque<std::pair<std::uint8_t, std::uint8_t>> queue_;
  bool insert_ = false;
};

// Waits n + 1 units of 1 ms for n >= 1; returns at once for 0.
void Delay(Clock& clock, int n);

// Delay in slices of at most kDelaySliceMs, looking at `stop` before each,
// so that a signal's request cuts even a long pause short: false when
// `stop` was set (at once, or after the slice it was set in). `between`,
// when given, runs before each slice too (a resized terminal is repainted).
inline constexpr int kDelaySliceMs = 50;
bool DelayUnlessStopped(Clock& clock, int n, const volatile std::sig_atomic_t& stop,
                        const std::function<void()>& between = {});
