#include "desk/desk.h"

#include "desk/screens.h"

volatile std::sig_atomic_t Desk::quitRequested = 0;

Desk::Desk(Services services, StartupOptions startup)
    : console(services.console),
      clock(services.clock),
      serial(services.serial),
      printer(services.printer),
      interpreter(services.interpreter),
      random(services.random),
      keyboard(services.console),
      wm(services.console),
      options(startup) {}

Desk::~Desk() {
  if (callLog) std::fclose(callLog);
}

KeyCode Desk::ReadKey() {
  if (quitRequested) throw ShutdownRequested{};
  KeyCode key = keyboard.ReadKey();
  // Between two steps: a resized terminal is painted again, and the clock
  // event runs when a new second has begun.
  if (console.TakeResize()) wm.WRefresh();
  CheckClock();
  return key;
}

void Desk::Pause(int n) {
  if (!DelayUnlessStopped(clock, n, quitRequested)) throw ShutdownRequested{};
}

void Desk::CheckClock() {
  if (!clockEnabled) return;
  std::string now = clock.TimeText();
  if (now == lastTickTime_) return;
  lastTickTime_ = now;
  ClockTick(*this);
}
