// The window manager under any sequence of calls with any arguments, good
// handles and bad. The screen image always has the screen's size, and the
// stacking order holds every open window once.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "toolkit/window_manager.h"

namespace {

// Each fuzz input is decoded into an optional initialisation and then a run of window manager
// calls, made on a console and a manager built fresh for that input. A loop lets Call draw a
// handle, a call and its arguments from the bytes until none remain. CheckState reads the image
// and the stack after each call, so a broken rule shows at the call that broke it. What the calls
// themselves report is ignored; only the state they leave behind is judged.
int Small(FuzzedDataProvider& in) {
  return in.ConsumeIntegralInRange(-3, 90);
}

// One byte b gives -1 + b % 18, so 0 gives -1 and 20 gives 1. With no bytes left the result is -1.
WindowHandle Handle(FuzzedDataProvider& in) {
  return in.ConsumeIntegralInRange(-1, 16);
}

// The handle is drawn before the call is chosen, even for calls that take none. Each call
// therefore uses up at least one byte while input remains, which is what ends the caller's loop.
void Call(WindowManager& wm, FuzzedDataProvider& in) {
  WindowHandle h = Handle(in);
  int a = 0, b = 0;
  std::int32_t bytes = 0;
  // The upper bound must equal the last case label: a new case 34 would not be reached until the
  // bound is raised. If the handle took the last byte, every draw gives its minimum and the call
  // is WInit(-3, -3).
  switch (in.ConsumeIntegralInRange(0, 33)) {
    case 0:
      wm.WInit(Small(in), Small(in));
      break;
    case 1:
      wm.WInitReserved(Small(in), Small(in));
      break;
    case 2:
      wm.WOpen(Small(in), Small(in), Small(in), Small(in), Small(in), Small(in), h);
      break;
    case 3:
      wm.WOpenReserved(Small(in), Small(in), Small(in), Small(in), Small(in), Small(in), h);
      break;
    case 4:
      wm.WClose(h);
      break;
    case 5:
      wm.WShutdown();
      break;
    case 6:
      wm.WToFront(h);
      break;
    case 7:
      wm.WRefresh();
      break;
    case 8:
      // On/off arguments are drawn from -1 to 2, one value beyond 0 and 1 on either side.
      wm.WHide(h, in.ConsumeIntegralInRange(-1, 2));
      break;
    case 9:
      wm.WPrint(h, in.ConsumeRandomLengthString(200));
      break;
    case 10:
      wm.WPrintLine(h, in.ConsumeRandomLengthString(200));
      break;
    case 11:
      wm.WPrintLiteral(h, in.ConsumeRandomLengthString(200));
      break;
    case 12:
      wm.WLocate(h, Small(in), Small(in));
      break;
    case 13:
      wm.WColor(h, Small(in), Small(in));
      break;
    case 14:
      wm.WClear(h);
      break;
    case 15:
      wm.WScrolling(h, in.ConsumeIntegralInRange(-1, 2));
      break;
    case 16:
      wm.WControlCodes(h, in.ConsumeIntegralInRange(-1, 2));
      break;
    case 17:
      wm.WCursorSize(h, Small(in));
      break;
    case 18:
      wm.WMove(h, Small(in), Small(in));
      break;
    case 19:
      wm.WResize(h, Small(in), Small(in));
      break;
    case 20:
      wm.WSetView(h, Small(in), Small(in));
      break;
    case 21:
      wm.WFrame(h, in.ConsumeIntegralInRange(-1, 10), Small(in), Small(in));
      break;
    case 22:
      wm.WTitle(h, in.ConsumeRandomLengthString(100), Small(in), Small(in));
      break;
    case 23:
      wm.WShadow(h, in.ConsumeRandomLengthString(3), Small(in), Small(in));
      break;
    case 24:
      wm.WDefineFrame(in.ConsumeIntegralInRange(-1, 10), in.ConsumeRandomLengthString(10));
      break;
    case 25:
      wm.WMonochrome(in.ConsumeIntegralInRange(-1, 2));
      break;
    case 26:
      wm.WSnowCheck(in.ConsumeIntegralInRange(-1, 2));
      break;
    case 27:
      wm.WGetCursorSize(h, a);
      wm.WGetCursor(h, a, b);
      break;
    case 28:
      wm.WGetPosition(h, a, b);
      wm.WGetVisibleSize(h, a, b);
      break;
    case 29:
      wm.WGetView(h, a, b);
      wm.WGetSize(h, a, b);
      break;
    case 30:
      WindowManager::WMemoryNeeded(Small(in), Small(in), bytes, a);
      break;
    case 31:
      wm.WLayerClear();
      break;
    case 32:
      wm.WLayerPrint(Small(in), Small(in), in.ConsumeRandomLengthString(100),
                     in.ConsumeBool()
                         ? std::optional<std::uint8_t>(in.ConsumeIntegral<std::uint8_t>())
                         : std::nullopt);
      break;
    case 33:
      wm.WLayerShow();
      break;
  }
}

// The composing walks the stack up to its first empty slot: every open
// window must lie below it, once.
void CheckState(const WindowManager& wm) {
  if (!wm.IsOpen(0)) return;  // no screen yet, or shut down: nothing is composed
  const std::size_t cells = static_cast<std::size_t>(wm.ScreenRows()) * wm.ScreenCols();
  FUZZ_CHECK(wm.ScreenImage().size() == cells, "the screen image is not the screen's size");
  int stacked[WindowManager::kWindows] = {};
  bool ended = false;
  for (int slot = 0; slot < WindowManager::kWindows; ++slot) {
    const std::uint8_t h = wm.StackSlot(slot);
    // Tested before the handle checks, because this value marks a slot without a window. The walk
    // goes on past it to find a handle in a later slot: 0, empty, 3 fails at slot 2.
    if (h == WindowManager::kEmptySlot) {
      ended = true;
      continue;
    }
    FUZZ_CHECK(!ended, "a window stacked above an empty slot");
    // The range is tested first, so IsOpen is asked only about a handle below kWindows.
    FUZZ_CHECK(h < WindowManager::kWindows && wm.IsOpen(h), "a closed window is stacked");
    ++stacked[h];
  }
  // The counts catch both a missing and a doubled window: slots 0, 3, 3 leave stacked[3] at 2
  // where 1 is wanted.
  for (int h = 0; h < WindowManager::kWindows; ++h)
    FUZZ_CHECK(stacked[h] == (wm.IsOpen(h) ? 1 : 0), "an open window is not stacked once");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  FakeConsole console;
  WindowManager wm(console);
  // The other inputs begin with calls made before there is a screen; CheckState returns early
  // until window 0 is open.
  if (in.ConsumeBool()) wm.WInitReserved(50, 80);
  while (in.remaining_bytes() > 0) {
    Call(wm, in);
    CheckState(wm);
  }
  return 0;
}
