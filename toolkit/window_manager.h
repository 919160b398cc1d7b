// The window manager: up to 16 stacked text windows, each owning its cell
// buffer, colour, cursor, frame, title and shadow, composed onto the screen
// image by WRefresh and handed to the console in one pass.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

using WindowHandle = int;

class WindowManager {
 public:
  static constexpr int kWindows = 16;
  static constexpr std::uint8_t kEmptySlot = 255;

  explicit WindowManager(Console& console) : console_(console) {}

  // Lifetime and stacking. Statuses as the operations define them.
  int WInit(int screenRows, int screenCols);
  int WOpen(int rows, int cols, int top, int left, int bottom, int right, WindowHandle& handle);
  void WClose(WindowHandle h);
  void WShutdown();
  void WToFront(WindowHandle h);
  WindowHandle WTopmost() const;
  void WRefresh();
  void WHide(WindowHandle h, int flag);

  // Content and cursor.
  void WPrint(WindowHandle h, std::string_view text);
  void WPrintLine(WindowHandle h, std::string_view text);
  // WPrint for text that comes from a file or a device: every byte is
  // shown as its glyph, whatever the window's control-codes flag says.
  void WPrintLiteral(WindowHandle h, std::string_view text);
  void WLocate(WindowHandle h, int row, int col);
  void WColor(WindowHandle h, int foreground, int background);
  void WClear(WindowHandle h);
  void WScrolling(WindowHandle h, int flag);
  void WControlCodes(WindowHandle h, int flag);
  void WCursorSize(WindowHandle h, int lines);

  // Geometry and decoration.
  void WMove(WindowHandle h, int top, int left);
  void WResize(WindowHandle h, int rows, int cols);
  void WSetView(WindowHandle h, int row, int col);
  void WFrame(WindowHandle h, int style, int foreground, int background);
  void WTitle(WindowHandle h, std::string_view text, int foreground, int background);
  void WShadow(WindowHandle h, std::string_view text, int foreground, int background);
  bool WDefineFrame(int style, std::string_view chars);
  void WMonochrome(int flag);
  void WSnowCheck(int flag);

  // Queries: outputs are written only when the handle is valid.
  void WGetCursorSize(WindowHandle h, int& size) const;
  void WGetCursor(WindowHandle h, int& row, int& col) const;
  void WGetPosition(WindowHandle h, int& top, int& left) const;
  void WGetVisibleSize(WindowHandle h, int& rows, int& cols) const;
  void WGetView(WindowHandle h, int& row, int& col) const;
  void WGetSize(WindowHandle h, int& rows, int& cols) const;
  static void WMemoryNeeded(int rows, int cols, std::int32_t& bytes, int& status);

  // The top layer: texts that belong to no window (the clock on row 25).
  // It lies over every window, so a refresh shows it as it is.
  void WLayerClear();
  // Text at (row, col), one-based, clipped to the screen; with no attribute
  // it takes the attribute last given to the layer (7 at first).
  void WLayerPrint(int row, int col, std::string_view text, std::optional<std::uint8_t> attr);
  // Shows the layer over the picture of the last refresh without composing
  // the windows again, so only the layer's changed cells reach the display.
  void WLayerShow();

  // Reserving entry points.
  int WInitReserved(int screenRows, int screenCols);
  int WOpenReserved(int rows, int cols, int top, int left, int bottom, int right,
                    WindowHandle& handle);

  // For the tests and the benchmark: the composed screen image, the
  // stacking order and the state of a window.
  const std::vector<Cell>& ScreenImage() const { return screen_; }
  int ScreenRows() const { return screenRows_; }
  int ScreenCols() const { return screenCols_; }
  std::uint8_t StackSlot(int slot) const { return stacking_[slot]; }
  bool IsOpen(WindowHandle h) const { return Valid(h); }
  bool IsHidden(WindowHandle h) const { return Valid(h) && windows_[h].hidden != 0; }
  Cell BufferCell(WindowHandle h, int row, int col) const;  // one-based
  std::uint8_t TextAttribute(WindowHandle h) const { return Valid(h) ? windows_[h].attr : 0; }

 private:
  struct WindowRecord {
    int cols = 0, rows = 0;
    std::uint8_t attr = 7;
    int cursorRow = 0, cursorCol = 0;  // zero-based
    int cursorSize = 0;
    std::vector<Cell> buffer;
    int visibleCols = 0, visibleRows = 0;
    int viewRow = 0, viewCol = 0;       // zero-based
    int screenTop = 0, screenLeft = 0;  // zero-based
    int frameStyle = 0;
    std::uint8_t frameAttr = 7;
    std::string title;
    std::uint8_t titleAttr = 7;
    std::uint8_t shadowChar = 0;
    std::uint8_t shadowAttr = 7;
    std::uint8_t hidden = 0;
    bool scrolling = true;
    bool controlCodes = true;
  };

  bool Valid(WindowHandle h) const { return h >= 0 && h < kWindows && open_[h]; }
  bool ValidPopup(WindowHandle h) const { return h >= 1 && Valid(h); }
  std::uint8_t Map(std::uint8_t attr) const;
  void PutChar(WindowRecord& w, std::uint8_t ch);
  void PutGlyph(WindowRecord& w, std::uint8_t ch);
  void NewLine(WindowRecord& w);
  void Compose(const WindowRecord& w);
  void StackRemove(WindowHandle h);
  void StackAdd(WindowHandle h);
  void ResetRecord(WindowRecord& w, int rows, int cols);
  void PlaceCursor(const WindowRecord& w);
  void ApplyLayer();
  void Blank(WindowRecord& w);
  void ScrollUp(WindowRecord& w);
  void ObeyControl(WindowRecord& w, std::uint8_t ch);
  bool FrameDrawn(const WindowRecord& w) const;
  void ComposeFrame(const WindowRecord& w);
  void ComposeShadow(const WindowRecord& w);
  void ComposeTitle(const WindowRecord& w);
  void PutScreen(int row, int col, std::uint8_t ch, std::uint8_t attr);  // zero-based, clipped
  const std::array<std::uint8_t, 8>& FrameChars(int style) const;

  Console& console_;
  std::array<WindowRecord, kWindows> windows_{};
  std::array<bool, kWindows> open_{};
  std::array<std::uint8_t, kWindows> stacking_{};
  std::vector<Cell> screen_;    // the windows with the layer over them
  std::vector<Cell> composed_;  // the windows alone, as the last refresh composed them
  std::vector<Cell> layer_;
  // The layer's cells that hold text, 64 to a word: a refresh walks the
  // words and visits only the cells set, usually the clock's row.
  std::vector<std::uint64_t> layerSet_;
  std::uint8_t layerAttr_ = 7;
  int screenRows_ = 0, screenCols_ = 0;
  bool monochrome_ = false, snow_ = false;
  int cellHeight_ = 8;
  std::array<std::array<std::uint8_t, 8>, 9> frameStyles_{};
  bool initialised_ = false;
};
