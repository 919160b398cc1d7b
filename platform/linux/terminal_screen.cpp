#include "platform/linux/terminal_screen.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace {
// What lies outside the desk: light grey on black, as the PC prints.
constexpr Cell kPlainBlank{' ', 7};

// The cursor some screens draw themselves (Find): a blinking full block.
constexpr std::uint8_t kFullBlock = 219, kBlinkBit = 0x80;
bool IsDrawnCursor(const Cell& cell) {
  return cell.ch == kFullBlock && (cell.attr & kBlinkBit) != 0;
}

// A line at or above this speed is taken as fast: a pseudo-terminal
// reports 38400 baud whatever it carries.
constexpr speed_t kSpeeds[][2] = {{B50, 50},     {B75, 75},      {B110, 110},   {B134, 134},
                                  {B150, 150},   {B200, 200},    {B300, 300},   {B600, 600},
                                  {B1200, 1200}, {B1800, 1800},  {B2400, 2400}, {B4800, 4800},
                                  {B9600, 9600}, {B19200, 19200}};

// Bytes a second on the terminal's line when it declares a slow one, else 0.
int SlowLineBytesPerSecond(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return 0;
  const speed_t speed = cfgetospeed(&modes);
  for (const auto& [code, baud] : kSpeeds)
    if (speed == code) return static_cast<int>(baud / 10);  // start, 8 bits, stop
  return 0;
}
}  // namespace

TerminalScreen::~TerminalScreen() {
  StopPacing();
}

void TerminalScreen::Begin(TerminalCapabilities caps, bool utf8, bool colour, int rows, int cols) {
  Lock lock(mutex_);
  canHide_ = !caps.civis.empty();
  writer_ = std::make_unique<ScreenWriter>(std::move(caps), utf8, colour);
  desk_.assign(desk_.size(), kPlainBlank);
  writer_->Reset(rows, cols);
  Write(writer_->Enter());
  live_ = true;
  covered_ = due_ = false;
  tooSmallLine_.clear();
  lineBytesPerSecond_ = SlowLineBytesPerSecond(fd_);
  lineFreeAt_ = std::chrono::steady_clock::now();
  if (!pacer_.joinable()) StartPacing();
}

void TerminalScreen::StartPacing() {
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (timer_ < 0) return;  // then frames go at the desk's own flushes alone
  // Signals are the desk's thread's to answer: the pacer is started with
  // them held off, but for the faults it could cause itself, whose handler
  // must still put the terminal back.
  sigset_t all, before;
  sigfillset(&all);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP})
    sigdelset(&all, fault);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  stopping_ = false;
  pacer_ = std::thread([this] { Pace(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void TerminalScreen::Leave() {
  Lock lock(mutex_);
  if (!live_) return;
  if (due_) SendFrame(lock);
  Write(writer_->Leave());
  live_ = false;
}

void TerminalScreen::End() {
  Leave();
  StopPacing();
}

void TerminalScreen::StopPacing() {
  {
    Lock lock(mutex_);
    stopping_ = true;
    if (pacer_.joinable()) Arm(0);
  }
  if (pacer_.joinable()) pacer_.join();
  if (timer_ >= 0) close(timer_);
  timer_ = -1;
}

std::string TerminalScreen::LeaveSequence() const {
  Lock lock(mutex_);
  return writer_ ? writer_->Leave() : std::string();
}

void TerminalScreen::WritePlain(std::string_view banner) {
  Lock lock(mutex_);
  if (writer_) Write(writer_->Plain(banner));
}

void TerminalScreen::TakeBack(int rows, int cols, std::string_view tooSmallLine) {
  Lock lock(mutex_);
  writer_->Reset(rows, cols);
  Write(writer_->Enter());
  live_ = true;
  lineBytesPerSecond_ = SlowLineBytesPerSecond(fd_);
  SendAgain(lock, rows, cols, tooSmallLine);
}

void TerminalScreen::Show(const Cell* cells, int rows, int cols) {
  Lock lock(mutex_);
  if (!live_) return;
  for (int r = 0; r < std::min(rows, kRows); ++r)
    std::copy(cells + r * cols, cells + r * cols + std::min(cols, kColumns),
              desk_.begin() + r * kColumns);
  if (!covered_) Due(lock);
}

void TerminalScreen::SetCursorPosition(int row, int col) {
  Lock lock(mutex_);
  cursorRow_ = row;
  cursorCol_ = col;
  cursorVisible_ = true;
  Due(lock);
}

void TerminalScreen::SetCursorSize(int scanLines) {
  Lock lock(mutex_);
  cursorSize_ = std::max(1, scanLines);
  cursorVisible_ = true;
  Due(lock);
}

void TerminalScreen::HideCursor() {
  Lock lock(mutex_);
  cursorVisible_ = false;
  Due(lock);
}

void TerminalScreen::Flush() {
  Lock lock(mutex_);
  if (due_) SendFrame(lock);
}

void TerminalScreen::HoldFrames(bool hold) {
  Lock lock(mutex_);
  hold_ = hold;
}

void TerminalScreen::Bell() {
  Lock lock(mutex_);
  if (due_) SendFrame(lock);
  if (live_) Write(writer_->Bell());
}

void TerminalScreen::Resize(int rows, int cols, std::string_view tooSmallLine) {
  Lock lock(mutex_);
  SendAgain(lock, rows, cols, tooSmallLine);
}

int TerminalScreen::Rows() const {
  Lock lock(mutex_);
  return writer_ ? writer_->Rows() : 0;
}

int TerminalScreen::Cols() const {
  Lock lock(mutex_);
  return writer_ ? writer_->Cols() : 0;
}

bool TerminalScreen::Covered() const {
  Lock lock(mutex_);
  return covered_;
}

void TerminalScreen::SendAgain(Lock& lock, int rows, int cols, std::string_view tooSmallLine) {
  if (!live_) return;
  // What the terminal shows is not known: everything again.
  writer_->Reset(rows, cols);
  tooSmallLine_ = tooSmallLine;
  covered_ = !tooSmallLine_.empty();
  SendFrame(lock);
}

void TerminalScreen::Due(Lock&) {
  if (!live_ || due_) return;
  due_ = true;
  Arm(kHoldMs);
}

void TerminalScreen::Arm(int ms) {
  if (timer_ < 0) return;
  itimerspec when{};
  // Zero would disarm: the soonest is a nanosecond.
  when.it_value.tv_sec = ms / 1000;
  when.it_value.tv_nsec = ms > 0 ? (ms % 1000) * 1'000'000L : 1;
  timerfd_settime(timer_, 0, &when, nullptr);
  armed_ = true;
}

void TerminalScreen::Disarm() {
  if (timer_ < 0 || !armed_) return;
  const itimerspec never{};
  timerfd_settime(timer_, 0, &never, nullptr);
  armed_ = false;
}

void TerminalScreen::Pace() {
  for (;;) {
    pollfd p{timer_, POLLIN, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) return;
    std::uint64_t expiries = 0;
    if (read(timer_, &expiries, sizeof expiries) < 0 && errno != EAGAIN && errno != EINTR) return;
    Lock lock(mutex_);
    armed_ = false;
    if (stopping_) return;
    // While keys wait, the desk's next read without one sends the frame.
    if (due_ && !hold_) SendFrame(lock);
  }
}

int TerminalScreen::LineBusyMs() {
  int queued = 0;
  // A serial line's driver tells what it still holds; a pseudo-terminal says 0.
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
  int ms = 0;
  if (queued > 0) {
    const int rate = lineBytesPerSecond_ > 0 ? lineBytesPerSecond_ : 960;
    ms = std::max(1, queued * 1000 / rate);
  }
  if (lineBytesPerSecond_ > 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        lineFreeAt_ - std::chrono::steady_clock::now());
    ms = std::max(ms, static_cast<int>(left.count()));
  }
  return std::max(0, ms);
}

void TerminalScreen::SendFrame(Lock&) {
  if (!live_) {
    due_ = false;
    Disarm();
    return;
  }
  // The line has not taken the last frame: this one waits (and is drawn
  // over by any later one) until it has.
  if (const int busyMs = LineBusyMs(); busyMs > 0) {
    due_ = true;
    Arm(busyMs);
    return;
  }
  due_ = false;
  Disarm();
  const int rows = writer_->Rows(), cols = writer_->Cols();
  terminal_.assign(static_cast<std::size_t>(rows) * cols, kPlainBlank);
  CursorWish cursor;
  if (covered_) {
    // One line, centred, and no cursor beside it.
    const int width = static_cast<int>(tooSmallLine_.size());
    const int row = std::max(0, (rows - 1) / 2), from = std::max(0, (cols - width) / 2);
    for (int i = 0; i < width && from + i < cols && row < rows; ++i)
      terminal_[row * cols + from + i].ch = static_cast<std::uint8_t>(tooSmallLine_[i]);
  } else {
    for (int r = 0; r < std::min(rows, kRows); ++r)
      std::copy(desk_.begin() + r * kColumns,
                desk_.begin() + r * kColumns + std::min(cols, kColumns),
                terminal_.begin() + r * cols);
    cursor = CursorWish{cursorVisible_, cursorSize_ >= 3, cursorRow_, cursorCol_};
    if (!cursorVisible_ && !canHide_) cursor = Parked();
  }
  Write(writer_->Frame(terminal_, cursor));
}

CursorWish TerminalScreen::Parked() const {
  // A terminal that cannot hide the cursor would show it wherever the last
  // change was (the clock's row, beside a cursor the desk draws itself):
  // parked on the desk's own drawn cursor, or else in the bottom right corner.
  const auto drawn = std::find_if(desk_.begin(), desk_.end(), IsDrawnCursor);
  const int at =
      drawn != desk_.end() ? static_cast<int>(drawn - desk_.begin()) : kRows * kColumns - 1;
  return CursorWish{true, false, at / kColumns, at % kColumns};
}

void TerminalScreen::Write(const std::string& bytes) {
  if (lineBytesPerSecond_ > 0 && !bytes.empty()) {
    // What the line carries from when it is free again.
    const auto now = std::chrono::steady_clock::now();
    lineFreeAt_ = std::max(lineFreeAt_, now) +
                  std::chrono::microseconds(static_cast<std::int64_t>(bytes.size()) * 1'000'000 /
                                            lineBytesPerSecond_);
  }
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    // A terminal that has gone away takes nothing more; its end is the input's to tell.
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}
