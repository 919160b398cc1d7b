#include "platform/linux/serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {
struct SpeedCode {
  long bitsPerSecond;
  speed_t code;
};

constexpr SpeedCode kSpeeds[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200},
};

bool SpeedCodeOf(long bitsPerSecond, speed_t& code) {
  for (const SpeedCode& s : kSpeeds) {
    if (s.bitsPerSecond == bitsPerSecond) {
      code = s.code;
      return true;
    }
  }
  return false;
}

bool DataBitsFlag(int dataBits, tcflag_t& flag) {
  switch (dataBits) {
    case 5:
      flag = CS5;
      return true;
    case 6:
      flag = CS6;
      return true;
    case 7:
      flag = CS7;
      return true;
    case 8:
      flag = CS8;
      return true;
    default:
      return false;
  }
}

std::int64_t MonotonicNowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void SleepMs(std::int64_t ms) {
  timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000L};
  // A signal ends the nap early; the caller looks at the time again.
  nanosleep(&pause, nullptr);
}

// The serial ports of Bluetooth links (/dev/rfcommN) have a major number
// of their own.
constexpr unsigned kRfcommMajor = 216;

bool IsBluetoothPort(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == kRfcommMajor;
}

// A device without modem control lines answers the TIOCM calls so.
bool NoControlLines(int error) {
  return error == ENOTTY || error == EINVAL;
}

// The open port as RestoreAfterCrash finds it: the settings are written
// before the descriptor is published, and the descriptor is withdrawn
// before the port is closed, so a handler never sees half of either.
volatile std::sig_atomic_t crashFd = -1;
termios crashSaved{};

void PublishForCrash(int fd, const termios& saved) {
  crashSaved = saved;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  crashFd = fd;
}

void WithdrawForCrash(int fd) {
  if (crashFd != fd) return;
  crashFd = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// How long to wait before looking at a draining queue again: about the
// time its bytes take at the line's speed (ten bits each), at most 50 ms.
std::int64_t DrainNapMs(int queued, long bitsPerSecond, std::int64_t leftMs) {
  const std::int64_t lineTime = static_cast<std::int64_t>(queued) * 10 * 1000 / bitsPerSecond;
  return std::clamp<std::int64_t>(lineTime, 1, std::min<std::int64_t>(leftMs, 50));
}
}  // namespace

int LinuxSerialPort::QueuedOutput(int fd) {
  int queued = 0;
  return ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

void LinuxSerialPort::RestoreAfterCrash() {
  const int fd = crashFd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (fd >= 0) tcsetattr(fd, TCSANOW, &crashSaved);
}

namespace {
// The reason a device would not open, in words for its user; the remedy
// too, where one is plain: a device of a group (dialout on Debian) whose
// members alone may use it.
std::string OpenFailure(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
      return "No such file";
    case EACCES: {
      struct stat st {};
      const group* owner = stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_gid != 0
                               ? getgrgid(st.st_gid)
                               : nullptr;
      if (owner == nullptr) return "Permission denied";
      return std::string("Permission denied (is the user in the ") + owner->gr_name + " group?)";
    }
    case EBUSY:
      return "in use by another program";
    case ENXIO:
    case ENODEV:
      return "no such device (unplugged?)";
    default:
      return std::strerror(error);
  }
}

std::string DeviceSetting(int port) {
  return "RINGDECK_COM" + std::to_string(port);
}
}  // namespace

std::string LinuxSerialPort::DevicePath(int port) {
  if (port < 1 || port > 4) return {};
  if (const char* value = std::getenv(DeviceSetting(port).c_str()); value && *value) return value;
  return "/dev/ttyS" + std::to_string(port - 1);
}

SerialPort::Device LinuxSerialPort::SerialDevice(int port) const {
  const std::string path = DevicePath(port);
  if (path.empty()) return {};
  return {path, DeviceSetting(port)};
}

bool LinuxSerialPort::SerialOpen(int port, int /*irq*/, int dataBits, int parity, long speed,
                                 int flowControl) {
  // Only one port is open at a time.
  SerialClose();
  failure_.clear();
  failurePort_ = port;
  speed_t code{};
  if (!SpeedCodeOf(speed, code)) return false;
  const std::string path = DevicePath(port);
  if (path.empty()) return false;
  const bool piped = PipedLine::IsCommand(path);
  // Non-blocking, so that a port waiting for carrier cannot hang the open.
  fd_ = piped ? piped_.Start(path.substr(1))
              : open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return FailOpen(piped ? std::string() : OpenFailure(path, errno));
  // flock rather than TIOCEXCL: the latter does not keep out root. A
  // command's line is the desk's own, and is not locked: the desk ends of
  // all pseudo-terminals share one inode, so the lock would be on them all.
  if (!isatty(fd_)) return FailOpen("not a serial port");
  if (!piped && flock(fd_, LOCK_EX | LOCK_NB) != 0)
    return FailOpen(errno == EWOULDBLOCK ? "in use by another program" : std::strerror(errno));
  if (tcgetattr(fd_, &saved_) != 0) return FailOpen(std::strerror(errno));
  haveSaved_ = true;
  PublishForCrash(fd_, saved_);
  hasControlLines_ = true;
  bluetooth_ = IsBluetoothPort(fd_);
  speed_ = code;
  bitsPerSecond_ = speed;
  if (!ConfigureLine(dataBits, parity, code, flowControl) || !RaiseControlLines()) {
    SerialClose();
    return false;
  }
  return true;
}

bool LinuxSerialPort::FailOpen(std::string reason) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  piped_.End();
  failure_ = std::move(reason);
  return false;
}

bool LinuxSerialPort::ConfigureLine(int dataBits, int parity, speed_t speed, int flowControl) {
  tcflag_t sizeFlag{};
  if (!DataBitsFlag(dataBits, sizeFlag) || parity < 0 || parity > 2 || flowControl < 0 ||
      flowControl > 2)
    return false;
  termios t = saved_;
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= sizeFlag | CREAD | CLOCAL;
  if (parity != 0) t.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (flowControl == 1) t.c_cflag |= CRTSCTS;
  if (flowControl == 2) t.c_iflag |= IXON | IXOFF;
  // The desk's reads never wait (the port is non-blocking) whatever VMIN
  // says; on a command's line these settings are the command's own, and its
  // reads must wait for a byte rather than take the line for ended.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return tcsetattr(fd_, TCSANOW, &t) == 0;
}

bool LinuxSerialPort::RaiseControlLines() {
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd_, TIOCMBIS, &lines) == 0) return true;
  if (!NoControlLines(errno)) return false;
  hasControlLines_ = false;
  return true;
}

void LinuxSerialPort::SerialCarrierWatch(int mode) {
  if (fd_ < 0) return;
  // Mode 0, the one the program uses, ignores the carrier; any other mode
  // lets a lost carrier end reads and writes.
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return;
  if (mode == 0)
    t.c_cflag |= CLOCAL;
  else
    t.c_cflag &= ~CLOCAL;
  tcsetattr(fd_, TCSANOW, &t);
}

void LinuxSerialPort::SerialFlushInput() {
  received_.clear();
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

bool LinuxSerialPort::SerialSend(std::string_view text) {
  if (fd_ < 0) return false;
  const std::int64_t deadline = MonotonicNowMs() + sendTimeoutMs_;
  // Queued is not sent: the pauses after a command count from when its last
  // byte has left the line, as on a PC's UART.
  return WriteAll(text, deadline) && WaitForDrain(deadline);
}

bool LinuxSerialPort::WriteAll(std::string_view text, std::int64_t deadlineMs) {
  while (!text.empty()) {
    ssize_t n = write(fd_, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    const std::int64_t left = deadlineMs - MonotonicNowMs();
    if (left <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  }
  return true;
}

bool LinuxSerialPort::WaitForDrain(std::int64_t deadlineMs) {
  for (;;) {
    const int queued = outputQueue_(fd_);
    if (queued <= 0) return queued == 0;
    const std::int64_t left = deadlineMs - MonotonicNowMs();
    if (left <= 0) return false;
    SleepMs(DrainNapMs(queued, bitsPerSecond_, left));
  }
}

void LinuxSerialPort::FillBuffer() {
  if (fd_ < 0 || !received_.empty()) return;
  unsigned char bytes[256];
  ssize_t n = read(fd_, bytes, sizeof bytes);
  // EAGAIN is "nothing yet"; a device that has gone away simply sends no more.
  for (ssize_t i = 0; i < n; ++i) received_.push_back(bytes[i]);
}

bool LinuxSerialPort::SerialLost() {
  if (fd_ < 0 || SerialDataWaiting()) return false;
  // A hung-up line reads as empty; poll tells it apart.
  pollfd line{fd_, POLLIN, 0};
  return poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool LinuxSerialPort::SerialDataWaiting() {
  FillBuffer();
  return !received_.empty();
}

int LinuxSerialPort::SerialReadByte() {
  FillBuffer();
  if (received_.empty()) return 0;
  int byte = received_.front();
  received_.pop_front();
  return byte;
}

bool LinuxSerialPort::SerialSetDtr(int on) {
  if (fd_ < 0) return false;
  // A command's line has no DTR: its drop is the line's hang-up signal.
  if (piped_.Running()) return on ? true : piped_.HangUp();
  if (hasControlLines_) {
    int line = TIOCM_DTR;
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    if (!NoControlLines(errno)) return false;
    hasControlLines_ = false;
  }
  // Without control lines, speed 0 is the hang-up signal; raising is a no-op.
  return on ? true : DropDtrBySpeed();
}

bool LinuxSerialPort::SerialDropsDtr() const {
  // A command's line hears the drop as SIGHUP; speed 0 is only a sign that
  // a program on a pseudo-terminal may or may not watch for.
  return piped_.Running() || (hasControlLines_ && !bluetooth_);
}

SerialPort::ModemLines LinuxSerialPort::SerialModemLines() {
  int lines = 0;
  if (fd_ < 0 || !hasControlLines_ || ioctl(fd_, TIOCMGET, &lines) != 0)
    return ModemLines::kUnknown;
  return (lines & (TIOCM_DSR | TIOCM_CTS)) != 0 ? ModemLines::kUp : ModemLines::kDown;
}

bool LinuxSerialPort::DropDtrBySpeed() {
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return false;
  termios hangUp = t;
  cfsetispeed(&hangUp, B0);
  cfsetospeed(&hangUp, B0);
  if (tcsetattr(fd_, TCSANOW, &hangUp) != 0) return false;
  cfsetispeed(&t, speed_);
  cfsetospeed(&t, speed_);
  return tcsetattr(fd_, TCSANOW, &t) == 0;
}

void LinuxSerialPort::SerialClose() {
  if (fd_ < 0) return;
  // What a failed send left in the queue is dropped: a close would wait
  // for it to drain, for half a minute on a serial driver. (Not otherwise:
  // a pseudo-terminal counts its far end's unread bytes as flushable.)
  if (outputQueue_(fd_) > 0) tcflush(fd_, TCOFLUSH);
  if (haveSaved_) tcsetattr(fd_, TCSANOW, &saved_);
  WithdrawForCrash(fd_);
  haveSaved_ = false;
  received_.clear();
  close(fd_);  // also releases the lock
  fd_ = -1;
  piped_.End();
  // A command the shell could not find or run is why its line was dead.
  if (std::string why = piped_.TakeFailure(); failure_.empty()) failure_ = std::move(why);
}
