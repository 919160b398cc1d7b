// How long one WRefresh takes: window 0 and three shown, framed and
// shadowed pop-ups composed over the 50 x 80 screen, handed to a console
// that does nothing with them, against a plain copy of the same 8,000-byte
// image. Build Release: cmake --build BUILD --target wrefresh_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "toolkit/window_manager.h"

namespace {

class NullConsole : public Console {
 public:
  void ShowScreen(const Cell* cells, int, int, bool) override { seen = cells; }
  void SetCursorPosition(int, int) override {}
  void SetCursorShape(int, int) override {}
  void HideCursor() override {}
  int CellHeight() override { return 8; }
  void Bell() override {}
  KeyCode ReadKey() override { return {}; }
  bool TakeResize() override { return false; }
  bool HasColours() override { return true; }
  void Suspend(std::string_view) override {}
  void Resume() override {}
  std::string TerminalText(std::string_view text, TextCharset) override {
    return std::string(text);
  }
  const Cell* volatile seen = nullptr;
};

constexpr int kBatches = 301;
constexpr int kCallsPerBatch = 200;

// The median of the per-call times, in nanoseconds, of kBatches batches.
template <typename Work>
double MedianNs(Work work) {
  std::vector<double> perCall;
  for (int b = 0; b < kBatches; ++b) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCallsPerBatch; ++i) work();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    perCall.push_back(spent.count() / kCallsPerBatch);
  }
  std::nth_element(perCall.begin(), perCall.begin() + kBatches / 2, perCall.end());
  return perCall[kBatches / 2];
}

void SetUpDesk(WindowManager& wm) {
  wm.WInitReserved(50, 80);
  wm.WColor(0, 14, 1);
  for (int r = 1; r <= 25; ++r) {
    wm.WLocate(0, r, 1);
    wm.WPrint(0, std::string(80, static_cast<char>('A' + r % 26)));
  }
  struct Popup {
    int top, left, rows, cols;
  };
  constexpr Popup kPopups[] = {{3, 5, 10, 40}, {8, 20, 12, 50}, {14, 10, 8, 30}};
  for (const Popup& p : kPopups) {
    WindowHandle h = 0;
    wm.WOpenReserved(25, 80, 1, 1, 24, 79, h);
    wm.WResize(h, p.rows, p.cols);
    wm.WMove(h, p.top, p.left);
    wm.WColor(h, 15, 4);
    wm.WClear(h);
    wm.WFrame(h, 2, 11, 0);
    wm.WTitle(h, " Pop-up ", 14, 4);
    wm.WShadow(h, "\xFF", 8, 0);
    for (int r = 1; r <= p.rows; ++r) wm.WPrintLine(h, "Some text in the pop-up window");
    wm.WCursorSize(h, 1);
  }
}

}  // namespace

int main() {
  NullConsole console;
  WindowManager wm(console);
  SetUpDesk(wm);

  std::vector<Cell> from(4000, Cell{'x', 7}), to(4000);
  // Called through a volatile pointer so the copy cannot be optimised away.
  void* (*volatile copy)(void*, const void*, std::size_t) = std::memcpy;

  MedianNs([&] { wm.WRefresh(); });  // warm-up
  const double refresh = MedianNs([&] { wm.WRefresh(); });
  const double plain = MedianNs([&] { copy(to.data(), from.data(), from.size() * sizeof(Cell)); });

  std::printf("WRefresh, window 0 and 3 framed, shadowed pop-ups: %9.1f ns per call (median)\n",
              refresh);
  std::printf("memcpy of the 8,000-byte screen image:              %9.1f ns per call (median)\n",
              plain);
  std::printf("ratio: %.1f\n", refresh / plain);
  return 0;
}
