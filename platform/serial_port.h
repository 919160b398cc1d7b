// One PC serial port COM1-COM4 at a time. Every operation that can fail
// answers false; the modem code turns that into its not-responding path.
#pragma once

#include <string>
#include <string_view>

class SerialPort {
 public:
  // What the modem's status lines DSR and CTS say about the far end.
  enum class ModemLines {
    kUnknown,  // the port has no such lines (a pseudo-terminal)
    kUp,       // DSR or CTS is asserted: something is there
    kDown,     // neither is: no modem is connected, or it is switched off
  };
  // The device a port stands for, and the setting that names it, for the
  // user to see; empty where the port has none.
  struct Device {
    std::string path;
    std::string setting;
  };

  virtual ~SerialPort() = default;
  // Opens COM`port` (1-4) with the line settings; raises DTR and RTS.
  virtual bool SerialOpen(int port, int irq, int dataBits, int parity, long speed,
                          int flowControl) = 0;
  // Mode 0: a missing carrier never interrupts a send or a read.
  virtual void SerialCarrierWatch(int mode) = 0;
  virtual void SerialFlushInput() = 0;
  // Sends every byte; false when that cannot finish within a few seconds.
  virtual bool SerialSend(std::string_view text) = 0;
  virtual bool SerialDataWaiting() = 0;
  // The oldest waiting byte, 0 when none is waiting.
  virtual int SerialReadByte() = 0;
  virtual bool SerialSetDtr(int on) = 0;
  // Whether dropping DTR reaches the modem: not on a Bluetooth phone's
  // port, nor on a pseudo-terminal, where the modem is then told ATH too.
  virtual bool SerialDropsDtr() const { return true; }
  // Puts the line settings back as they were before the open.
  virtual void SerialClose() = 0;
  virtual bool SerialIsOpen() const = 0;
  // Whether the open port's device has gone (unplugged, or its far end
  // closed) with nothing left to read: only a new open can reach it again.
  virtual bool SerialLost() { return false; }
  // The status lines of the open port.
  virtual ModemLines SerialModemLines() { return ModemLines::kUnknown; }
  virtual Device SerialDevice(int /*port*/) const { return {}; }
  // Why COM`port` failed the last time it was opened, where the system
  // said why ("Permission denied (is the user in the dialout group?)",
  // "not found: NAME" for a command that is not there); else empty.
  virtual std::string SerialFailure(int /*port*/) const { return {}; }
  // What turns readable when the modem sends a byte, for the console to
  // wait on beside the keyboard; -1 when there is nothing to wait on.
  virtual int WaitDescriptor() const { return -1; }
};
