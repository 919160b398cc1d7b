// The Linux serial port against a real pseudo-terminal pair: the port
// opens the slave as COMn, the test holds the master as the modem's end.
#include "platform/linux/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/platform/serial_pty.h"

namespace {

TEST(SerialPortTest, OpensRawAndSendsBytesUnchanged) {
  PtyPair pty(2);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);

  LinuxSerialPort port;
  ASSERT_TRUE(port.SerialOpen(2, 0, 8, 0, 9600, 0));
  EXPECT_TRUE(port.SerialIsOpen());
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));

  ASSERT_TRUE(port.SerialSend("ATM1L2\r\n\n"));
  EXPECT_EQ(pty.ReadFar(9), "ATM1L2\r\n\n");

  port.SerialClose();
  EXPECT_FALSE(port.SerialIsOpen());
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST(SerialPortTest, DeviceDefaultsAndSetting) {
  unsetenv("RINGDECK_COM3");
  EXPECT_EQ(LinuxSerialPort::DevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(LinuxSerialPort::DevicePath(3), "/dev/ttyS2");
  EXPECT_EQ(LinuxSerialPort::DevicePath(0), "");
  EXPECT_EQ(LinuxSerialPort::DevicePath(5), "");
  setenv("RINGDECK_COM3", "/dev/ttyUSB0", 1);
  EXPECT_EQ(LinuxSerialPort::DevicePath(3), "/dev/ttyUSB0");
  // As the setup screen names it, with the setting to change.
  const LinuxSerialPort port;
  EXPECT_EQ(port.SerialDevice(3).path, "/dev/ttyUSB0");
  EXPECT_EQ(port.SerialDevice(3).setting, "RINGDECK_COM3");
  EXPECT_EQ(port.SerialDevice(5).path, "");
  unsetenv("RINGDECK_COM3");
}

TEST(SerialPortTest, OpenFailures) {
  PtyPair pty(4);
  const std::string file = std::filesystem::temp_directory_path() / "rdk14-not-a-tty";
  std::ofstream(file) << "x";
  struct Case {
    const char* what;
    std::string device;
    int port;
    long speed;
    const char* failure;  // why, as the user is told
  };
  const Case cases[] = {
      {"missing device", "/nonexistent/ttyS9", 1, 300, "No such file"},
      {"not a terminal", file, 1, 300, "not a serial port"},
      {"port out of range", pty.name, 5, 300, ""},
      {"unsupported speed", pty.name, 4, 12345, ""},
  };
  for (const Case& c : cases) {
    setenv("RINGDECK_COM1", c.device.c_str(), 1);
    LinuxSerialPort port;
    EXPECT_FALSE(port.SerialOpen(c.port, 0, 8, 0, c.speed, 0)) << c.what;
    EXPECT_FALSE(port.SerialIsOpen()) << c.what;
    EXPECT_FALSE(port.SerialSend("AT\r\n")) << c.what;
    EXPECT_EQ(port.SerialFailure(c.port), c.failure) << c.what;
  }
  unsetenv("RINGDECK_COM1");
  std::filesystem::remove(file);
}

TEST(SerialPortTest, PortInUseIsRefusedUntilReleased) {
  PtyPair pty(2);
  LinuxSerialPort first, second;
  ASSERT_TRUE(first.SerialOpen(2, 0, 8, 0, 300, 0));
  EXPECT_FALSE(second.SerialOpen(2, 0, 8, 0, 300, 0));
  EXPECT_EQ(second.SerialFailure(2), "in use by another program");
  first.SerialClose();
  EXPECT_TRUE(second.SerialOpen(2, 0, 8, 0, 300, 0));

  // Another program holding the device locked keeps us out too.
  second.SerialClose();
  int other = open(pty.name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(first.SerialOpen(2, 0, 8, 0, 300, 0));
  close(other);
}

TEST(SerialPortTest, ReceivesRepliesInOrderAndFlushes) {
  PtyPair pty(2);
  LinuxSerialPort port;
  ASSERT_TRUE(port.SerialOpen(2, 0, 8, 0, 2400, 0));
  EXPECT_FALSE(port.SerialDataWaiting());
  EXPECT_EQ(port.SerialReadByte(), 0);

  pty.WriteFar("OK\r\n\xFF");
  ASSERT_TRUE(WaitForData(port));
  std::string got;
  for (int i = 0; i < 5 && WaitForData(port); ++i) got += static_cast<char>(port.SerialReadByte());
  EXPECT_EQ(got, "OK\r\n\xFF");
  EXPECT_FALSE(port.SerialDataWaiting());

  pty.WriteFar("RING\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  port.SerialFlushInput();
  EXPECT_FALSE(port.SerialDataWaiting());
}

TEST(SerialPortTest, DtrWithoutControlLinesIsNotAFailure) {
  PtyPair pty(2);
  LinuxSerialPort port;
  ASSERT_TRUE(port.SerialOpen(2, 0, 8, 0, 1200, 0));
  EXPECT_TRUE(port.SerialSetDtr(0));
  EXPECT_TRUE(port.SerialSetDtr(1));
  // Nor are DSR and CTS there to say whether a modem is.
  EXPECT_EQ(port.SerialModemLines(), SerialPort::ModemLines::kUnknown);
  // Speed 0 is no DTR the modem must heed: its hang-ups say ATH as well.
  EXPECT_FALSE(port.SerialDropsDtr());
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1200));
  EXPECT_TRUE(port.SerialSend("AT\r\n"));
  EXPECT_EQ(pty.ReadFar(4), "AT\r\n");
  port.SerialClose();
  EXPECT_FALSE(port.SerialSetDtr(0));
}

TEST(SerialPortTest, SendFailsWhenTheFarEndIsGone) {
  PtyPair pty(2);
  LinuxSerialPort port;
  ASSERT_TRUE(port.SerialOpen(2, 0, 8, 0, 9600, 0));
  pty.CloseFar();
  EXPECT_FALSE(port.SerialSend("ATDT5551234\r\n"));
}

TEST(SerialPortTest, AFarEndThatHasGoneIsTold) {
  PtyPair pty(2);
  LinuxSerialPort port;
  EXPECT_FALSE(port.SerialLost());  // no port open
  ASSERT_TRUE(port.SerialOpen(2, 0, 8, 0, 9600, 0));
  EXPECT_FALSE(port.SerialLost());
  pty.WriteFar("RING\r\n");
  ASSERT_TRUE(WaitForData(port));
  EXPECT_FALSE(port.SerialLost());
  pty.CloseFar();
  while (port.SerialDataWaiting()) port.SerialReadByte();
  EXPECT_TRUE(port.SerialLost());
  port.SerialClose();
  EXPECT_FALSE(port.SerialLost());
}

TEST(SerialPortTest, SendThatCannotFinishFailsByItsDeadline) {
  PtyPair pty(2);
  LinuxSerialPort port(200);
  ASSERT_TRUE(port.SerialOpen(2, 0, 8, 0, 9600, 0));
  // Nobody reads the far end: the terminal's buffers fill and stay full.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.SerialSend(std::string(4 << 20, 'A')));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(SerialPortTest, SendReturnsOnlyWhenTheBytesHaveLeftThePort) {
  using namespace std::chrono_literals;
  // A pseudo-terminal keeps no transmit queue of its own (it always answers
  // 0); the bytes its far end has not read yet stand in for a UART's.
  PtyPair pty(2);
  std::atomic<int> unread{0};
  LinuxSerialPort port(300, [&unread](int) { return unread.load(); });
  ASSERT_TRUE(port.SerialOpen(2, 0, 8, 0, 9600, 0));

  // The far end takes the command 150 ms later: the send returns then, so
  // the pause that follows it starts when the command has left.
  unread = 4;
  std::thread reader([&] {
    std::this_thread::sleep_for(150ms);
    pty.ReadFar(4);
    unread = 0;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(port.SerialSend("AT\r\n"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  reader.join();

  // A reader that has stopped reading: a failure by the deadline, no hang.
  unread = 14;
  const auto again = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.SerialSend("ATDT5551234\r\n"));
  const auto took = std::chrono::steady_clock::now() - again;
  EXPECT_GE(took, 250ms);  // its deadline of 300 ms, counted in whole ms
  EXPECT_LT(took, 2s);
  port.SerialClose();
  EXPECT_FALSE(port.SerialIsOpen());
}

}  // namespace
