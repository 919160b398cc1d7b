// COM1-COM4 on Linux: COMn is the device named by RINGDECK_COMn, else
// /dev/ttyS0 to /dev/ttyS3; RINGDECK_COMn=|command makes a command the
// modem (platform/linux/piped_line.h). The port is opened without becoming
// the controlling terminal, non-blocking and exclusive; its line settings
// are put back at close, and by RestoreAfterCrash when the program dies.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/linux/piped_line.h"
#include "platform/serial_port.h"

class LinuxSerialPort : public SerialPort {
 public:
  static constexpr int kSendTimeoutMs = 3000;

  // The bytes the device still holds to transmit, -1 on failure.
  using OutputQueue = std::function<int(int fd)>;
  static int QueuedOutput(int fd);

  LinuxSerialPort() = default;
  // A shorter send deadline, and for the tests a stand-in for the queue of
  // a UART (a pseudo-terminal has none: it always answers 0).
  explicit LinuxSerialPort(int sendTimeoutMs, OutputQueue outputQueue = QueuedOutput)
      : sendTimeoutMs_(sendTimeoutMs), outputQueue_(std::move(outputQueue)) {}
  ~LinuxSerialPort() override { SerialClose(); }
  LinuxSerialPort(const LinuxSerialPort&) = delete;
  LinuxSerialPort& operator=(const LinuxSerialPort&) = delete;

  // The device of COM`port`, or "" for a port outside 1-4.
  static std::string DevicePath(int port);

  bool SerialOpen(int port, int irq, int dataBits, int parity, long speed,
                  int flowControl) override;
  void SerialCarrierWatch(int mode) override;
  void SerialFlushInput() override;
  bool SerialSend(std::string_view text) override;
  bool SerialDataWaiting() override;
  int SerialReadByte() override;
  bool SerialSetDtr(int on) override;
  bool SerialDropsDtr() const override;
  void SerialClose() override;
  bool SerialIsOpen() const override { return fd_ >= 0; }
  bool SerialLost() override;
  ModemLines SerialModemLines() override;
  Device SerialDevice(int port) const override;
  std::string SerialFailure(int port) const override {
    return port == failurePort_ ? failure_ : std::string();
  }
  int WaitDescriptor() const override { return fd_; }

  // Async-signal-safe: puts the open port's saved line settings back, for
  // a handler of a fatal signal.
  static void RestoreAfterCrash();

 private:
  bool FailOpen(std::string reason);
  bool ConfigureLine(int dataBits, int parity, speed_t speed, int flowControl);
  bool RaiseControlLines();
  bool DropDtrBySpeed();
  void FillBuffer();
  bool WriteAll(std::string_view text, std::int64_t deadlineMs);
  bool WaitForDrain(std::int64_t deadlineMs);

  int sendTimeoutMs_ = kSendTimeoutMs;
  OutputQueue outputQueue_ = QueuedOutput;
  int fd_ = -1;
  termios saved_{};
  bool haveSaved_ = false;
  speed_t speed_ = B300;
  long bitsPerSecond_ = 300;
  // A pseudo-terminal has no modem control lines; DTR is then dropped by
  // setting the speed to 0 and back.
  bool hasControlLines_ = true;
  // An RFCOMM port passes DTR on as a signal that phones ignore.
  bool bluetooth_ = false;
  PipedLine piped_;
  std::deque<unsigned char> received_;
  std::string failure_;  // why the port of the last open failed, if it did
  int failurePort_ = 0;
};
