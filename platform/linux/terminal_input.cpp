#include "platform/linux/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/linux/locale_text.h"
#include "platform/linux/terminal_keys.h"

namespace {
// ssh sets these in the session it starts: the keys cross a network.
bool OverSsh() {
  for (const char* setting : {"SSH_CONNECTION", "SSH_TTY"}) {
    const char* value = std::getenv(setting);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// A pasted burst arrives in blocks of this size, one read each.
constexpr std::size_t kReadBlock = 4096;
}  // namespace

void TerminalInput::Begin() {
  // The terminal's bytes are read here and decoded by the key parser, so a
  // lone Esc waits once, from its own arrival, and the terminal's keys are
  // known from its description all the same.
  parser_ = KeyParser(KeyParser::EscDelayFromSetting(std::getenv("ESCDELAY"), OverSsh()),
                      LocaleInputCharset(fallback_), CurrentTerminalKeys());
  ended_ = false;
  begun_ = true;
}

void TerminalInput::Feed(std::string_view bytes) {
  for (char c : bytes) parser_.FeedByte(static_cast<unsigned char>(c), NowMs());
}

KeyCode TerminalInput::ReadKey(bool discard) {
  if (!ended_) Take();
  parser_.Tick(NowMs());
  if (discard) {
    while (parser_.HasKey()) parser_.TakeKey();
    return {};
  }
  return parser_.TakeKey();
}

bool TerminalInput::KeyWaiting() {
  if (!ended_) Take();
  parser_.Tick(NowMs());
  return parser_.HasKey();
}

void TerminalInput::End() {
  begun_ = false;
}

int TerminalInput::Take() {
  if (!begun_) return 0;
  const int in = fileno(in_);
  int taken = 0;
  for (;;) {
    pollfd p{in, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) {
      if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) ended_ = true;
      return taken;
    }
    // The terminal reads raw with VMIN 1: a readable terminal gives what it
    // has at once, up to a block.
    unsigned char block[kReadBlock];
    const ssize_t n = read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Readable with nothing to read, or an error: the end of the input.
      if (n == 0 || errno != EAGAIN) ended_ = true;
      return taken;
    }
    const std::int64_t now = NowMs();
    for (ssize_t i = 0; i < n; ++i) parser_.FeedByte(block[i], now);
    taken += static_cast<int>(n);
    if (static_cast<std::size_t>(n) < sizeof block) return taken;
  }
}

void TerminalInput::Wait(int ms, int alsoDescriptor, const std::function<bool()>& beforeReading) {
  if (ended_) return;
  const int in = fileno(in_);
  const std::int64_t deadline = NowMs() + std::max(0, ms);
  int also = alsoDescriptor;
  for (;;) {
    const bool stop = beforeReading();
    Take();
    if (ended_) return;
    const std::int64_t now = NowMs();
    parser_.Tick(now);
    if (parser_.HasKey() || stop) return;
    int wait = static_cast<int>(std::max<std::int64_t>(0, deadline - now));
    if (parser_.Pending()) wait = std::min(wait, std::max(1, parser_.MsUntilDecided(now)));
    if (wait == 0) return;
    pollfd fds[2] = {{in, POLLIN, 0}, {also, POLLIN, 0}};
    const int ready = poll(fds, also >= 0 ? 2 : 1, wait);
    // A signal (a resize, a quit) is for the caller to see to.
    if (ready < 0) return;
    if (ready == 0) continue;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0) {
      ended_ = true;
      return;
    }
    if (also >= 0 && fds[1].revents != 0) {
      if (fds[1].revents == POLLIN) return;
      also = -1;  // a port that has gone away sends nothing more: stop watching it
    }
  }
}
