#include "platform/linux/terminal_input.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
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
}  // namespace

void TerminalInput::Begin() {
  // No keypad mode: ncurses hands over the bytes as they come and the key
  // parser decodes them, so a lone Esc waits once, from its own arrival,
  // and the terminal's keys are known from its description all the same.
  pad_ = newpad(1, 1);
  meta(pad_, TRUE);
  parser_ = KeyParser(KeyParser::EscDelayFromSetting(std::getenv("ESCDELAY"), OverSsh()),
                      LocaleInputCharset(fallback_), CurrentTerminalKeys());
  ended_ = false;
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

void TerminalInput::End() {
  if (pad_ != nullptr) delwin(pad_);
  pad_ = nullptr;
}

int TerminalInput::Take() {
  if (pad_ == nullptr) return 0;
  wtimeout(pad_, 0);
  int taken = 0;
  for (int input; (input = wgetch(pad_)) != ERR; ++taken) {
    // Without keypad mode only bytes come; the console answers a resize.
    if (input < KEY_MIN) parser_.FeedByte(input, NowMs());
  }
  return taken;
}

void TerminalInput::Wait(int ms, int alsoDescriptor, const std::function<bool()>& beforeReading) {
  if (ended_) return;
  const int in = fileno(in_);
  const std::int64_t deadline = NowMs() + std::max(0, ms);
  int also = alsoDescriptor;
  for (;;) {
    // ncurses may hold bytes it read ahead, where no poll sees them.
    const bool stop = beforeReading();
    Take();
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
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      ended_ = true;
      return;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      beforeReading();
      // Readable with nothing to read: the end of the input.
      int waiting = 0;
      if (Take() == 0 && (ioctl(in, FIONREAD, &waiting) != 0 || waiting == 0)) {
        ended_ = true;
        return;
      }
    }
    if (also >= 0 && fds[1].revents != 0) {
      if (fds[1].revents == POLLIN) return;
      also = -1;  // a port that has gone away sends nothing more: stop watching it
    }
  }
}
