#include "desk/desk.h"

#include <algorithm>
#include <cmath>

#include "desk/clock_tick.h"

volatile std::sig_atomic_t Desk::quitRequested = 0;

Desk::Desk(Services services, StartupOptions startup)
    : services(services), keyboard(services.console), wm(services.console), options(startup) {}

Desk::~Desk() {
  if (call.callLog) std::fclose(call.callLog);
}

KeyCode Desk::ReadKey() {
  return ReadKeyWithin(MsToNextSecond(), -1);
}

KeyCode Desk::ReadKeyNow() {
  return ReadKeyWithin(0, -1);
}

KeyCode Desk::ReadKeyOrModemByte(int withinMs) {
  // A byte the port has already taken in is waiting where no poll sees it.
  const int waitMs = services.serial.SerialDataWaiting() ? 0 : std::min(withinMs, MsToNextSecond());
  return ReadKeyWithin(waitMs, services.serial.WaitDescriptor());
}

KeyCode Desk::ReadKeyWithin(int waitMs, int alsoDescriptor) {
  if (quitRequested) throw ShutdownRequested{};
  KeyCode key = keyboard.ReadKey(waitMs, alsoDescriptor);
  // A signal may have ended the wait; a terminal that has gone away ends
  // the desk as a hang-up does.
  if (quitRequested || services.console.InputEnded()) throw ShutdownRequested{};
  // Between two steps: a resized terminal is painted again, and the clock
  // event runs when a new second has begun.
  if (services.console.TakeResize()) wm.WRefresh();
  CheckClock();
  return key;
}

void Desk::Pause(int n) {
  // What was drawn before the pause is on the screen during it, and a
  // terminal resized during a long pause (the modem set-up's) is painted
  // again at once, not when the pause is over.
  services.console.Flush();
  const auto repaint = [this] {
    if (!services.console.TakeResize()) return;
    wm.WRefresh();
    services.console.Flush();
  };
  if (!DelayUnlessStopped(services.clock, n, quitRequested, repaint)) throw ShutdownRequested{};
}

int Desk::MsToNextSecond() {
  const long hundredths = std::lround(services.clock.SecondsSinceMidnight() * 100) % 100;
  return static_cast<int>((100 - hundredths) * 10);
}

void Desk::CheckClock() {
  if (!clockEnabled) return;
  std::string now = services.clock.TimeText();
  if (now == lastTickTime_) return;
  lastTickTime_ = now;
  ClockTick();
}

void Desk::ClockTick() {
  std::optional<std::string> callStart;
  if (call.callActive) callStart = call.callStartTime;
  WriteClockRow(wm, options.monochrome, services.clock.TimeText(), callStart);
  if (tickWork) tickWork->Tick(*this);
  wm.WLayerShow();
}
