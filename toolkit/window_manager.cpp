/*
 * Keeps a stack of text windows, each with its own cell buffer, and paints them as one screen.
 * Printing, moving and decorating change the window records; WRefresh then walks the stack from
 * the bottom, copies each visible window into composed_, lays the top layer over that in screen_
 * and hands the result to the console. WLayerShow repeats just the layer step on the last composed
 * picture. WInit has to succeed first, since it sizes the images and opens window 0 as the
 * background. Callers count rows and columns from 1, the records from 0.
 */
#include "toolkit/window_manager.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

#include "toolkit/console_services.h"

namespace {

using FrameRow = std::array<std::uint8_t, 8>;

// Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
constexpr std::array<FrameRow, 4> kFrameStyleTable = {{
    {218, 196, 191, 179, 179, 192, 196, 217},  // single line
    {201, 205, 187, 186, 186, 200, 205, 188},  // double line
    {214, 196, 183, 186, 186, 211, 196, 189},  // single horizontal, double vertical
    {213, 205, 184, 179, 179, 212, 205, 190},  // double horizontal, single vertical
}};
// Indexes into a FrameRow, so their order must match the style table and the eight characters
// passed to WDefineFrame.
enum FramePart { kTopLeft, kTop, kTopRight, kLeft, kRight, kBottomLeft, kBottom, kBottomRight };

// How bright each of the colours 0-7 looks on a monochrome display.
constexpr std::array<std::uint8_t, 8> kLuminance = {0, 1, 3, 6, 2, 4, 5, 7};

constexpr std::uint8_t kKeepCharacters = 255;
// Upper limit for BufferBytes: 255 x 128 cells take 65,295 bytes and pass, 255 x 129 take 65,805
// and are refused.
constexpr std::int32_t kMaxBufferBytes = 65'535;

bool InRange(int value) {
  return value >= 1 && value <= 255;
}

// The bytes a buffer of rows x cols takes with its header, as WInit and
// WOpen count them.
std::int32_t BufferBytes(int rows, int cols) {
  return rows * cols * 2 + 15;
}

}  // namespace

// On a monochrome display, compares the brightness of the two colours and picks normal (7) or
// reverse (112). Bits 3 and 7 (136) carry over. Attribute 30 has foreground 5 | 8 = 13 against
// background 1, so it becomes 7 | 8 = 15. A foreground with bit 3 set is at least 8 and beats any
// background.
std::uint8_t WindowManager::Map(std::uint8_t attr) const {
  if (!monochrome_) return attr;
  const std::uint8_t keep = attr & 136;
  const int foreground = kLuminance[attr & 7] | (attr & 8);
  const int background = kLuminance[(attr >> 4) & 7];
  if (background < foreground) return 7 | keep;
  if (background > foreground) return 112 | keep;
  // The luminances are all different, so equality means both colours are the same: text that was
  // invisible stays invisible.
  return 0;
}

// Makes `w` a blank window that shows its whole buffer. The allocations can throw, so WInit and
// WOpen call this on a local record and move it into windows_ once it has succeeded.
void WindowManager::ResetRecord(WindowRecord& w, int rows, int cols) {
  w = WindowRecord{};
  w.rows = rows;
  w.cols = cols;
  w.visibleRows = rows;
  w.visibleCols = cols;
  w.buffer.assign(static_cast<std::size_t>(rows) * cols, Cell{' ', 7});
  // Room for the longest title, so that setting one never allocates.
  w.title.reserve(70);
}

// ---- Lifetime and stacking ----

int WindowManager::WInit(int screenRows, int screenCols) {
  if (!InRange(screenRows) || !InRange(screenCols)) return 1;
  if (BufferBytes(screenRows, screenCols) > kMaxBufferBytes) return 3;
  WindowRecord background;
  std::vector<Cell> image, composed, layer;
  std::vector<std::uint64_t> layerSet;
  // All memory is taken before any member changes, so a failed WInit leaves the earlier screen and
  // its windows as they were.
  try {
    ResetRecord(background, screenRows, screenCols);
    image.assign(static_cast<std::size_t>(screenRows) * screenCols, Cell{' ', 7});
    composed = image;
    layer = image;
    // One bit per cell, rounded up to whole words: 80 x 25 = 2000 cells need 32 words.
    layerSet.assign((image.size() + 63) / 64, 0);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  // A second WInit starts over: the windows of the earlier screen are gone.
  for (WindowRecord& w : windows_) w = WindowRecord{};
  open_.fill(false);
  stacking_.fill(kEmptySlot);
  windows_[0] = std::move(background);
  open_[0] = true;
  // Slot 0 belongs to the background for good; StackRemove and StackAdd start at slot 1.
  stacking_[0] = 0;
  screen_ = std::move(image);
  composed_ = std::move(composed);
  layer_ = std::move(layer);
  layerSet_ = std::move(layerSet);
  layerAttr_ = 7;
  screenRows_ = screenRows;
  screenCols_ = screenCols;
  cellHeight_ = console_.CellHeight();
  // The monochrome and snow flags and the frames from WDefineFrame are not reset, so they carry
  // over to the new screen.
  initialised_ = true;
  return 0;
}

// Returns 0 and sets `handle`, or leaves it alone and returns 1 when no handle is free, 2 for bad
// coordinates, 3 without a screen or memory and 4 for too large a buffer.
int WindowManager::WOpen(int rows, int cols, int top, int left, int bottom, int right,
                         WindowHandle& handle) {
  // Without a screen there is nothing to open a window on.
  if (!initialised_) return 3;
  // The lowest free number is taken, so a handle given up by WClose can soon name a different
  // window.
  WindowHandle free = 1;
  while (free < kWindows && open_[free]) ++free;
  if (free == kWindows) return 1;
  for (int value : {rows, cols, top, left, bottom, right})
    if (!InRange(value)) return 2;
  if (bottom < top || right < left) return 2;
  if (BufferBytes(rows, cols) > kMaxBufferBytes) return 4;
  WindowRecord w;
  try {
    ResetRecord(w, rows, cols);
  } catch (const std::bad_alloc&) {
    return 3;
  }
  // A visible part larger than the buffer would show cells it does not have.
  w.visibleRows = std::min(bottom - top + 1, rows);
  w.visibleCols = std::min(right - left + 1, cols);
  // The position is not checked against the screen size; a window partly or wholly outside is
  // clipped when composed.
  w.screenTop = top - 1;
  w.screenLeft = left - 1;
  windows_[free] = std::move(w);
  open_[free] = true;
  StackAdd(free);
  handle = free;
  return 0;
}

void WindowManager::WClose(WindowHandle h) {
  if (!ValidPopup(h)) return;
  windows_[h] = WindowRecord{};  // gives the buffer back
  open_[h] = false;
  StackRemove(h);
}

void WindowManager::WShutdown() {
  for (WindowRecord& w : windows_) w = WindowRecord{};
  open_.fill(false);
  stacking_.fill(kEmptySlot);
  screen_ = std::vector<Cell>{};
  composed_ = std::vector<Cell>{};
  layer_ = std::vector<Cell>{};
  layerSet_ = std::vector<std::uint64_t>{};
  initialised_ = false;
  console_.SetCursorShape(cellHeight_ - 2, cellHeight_ - 1);
}

// Closes the gap by moving the higher slots down, because the loops over the stack stop at the
// first empty slot. Taking 2 out of 0, 1, 2, 3 leaves 0, 1, 3.
void WindowManager::StackRemove(WindowHandle h) {
  for (int slot = 1; slot < kWindows; ++slot) {
    if (stacking_[slot] != h) continue;
    std::copy(stacking_.begin() + slot + 1, stacking_.end(), stacking_.begin() + slot);
    stacking_[kWindows - 1] = kEmptySlot;
    return;
  }
}

// The first empty slot is the top of the stack. There is one slot for each pop-up handle, and a
// window is removed before it is added again, so a slot is free.
void WindowManager::StackAdd(WindowHandle h) {
  for (int slot = 1; slot < kWindows; ++slot) {
    if (stacking_[slot] == kEmptySlot) {
      stacking_[slot] = static_cast<std::uint8_t>(h);
      return;
    }
  }
}

void WindowManager::WToFront(WindowHandle h) {
  if (!ValidPopup(h)) return;
  StackRemove(h);
  StackAdd(h);
}

// Hidden windows count too, so the result may be a window that WRefresh skips. 0 means that no
// pop-up is open.
WindowHandle WindowManager::WTopmost() const {
  if (!initialised_) return 0;
  WindowHandle top = 0;
  for (int slot = 1; slot < kWindows && stacking_[slot] != kEmptySlot; ++slot)
    top = stacking_[slot];
  return top;
}

// A hidden window keeps its slot and can still be printed to; when shown again it returns at the
// same depth.
void WindowManager::WHide(WindowHandle h, int flag) {
  if (!Valid(h)) return;
  windows_[h].hidden = flag != 0 ? 255 : 0;
}

// ---- Composing ----

void WindowManager::WRefresh() {
  if (!initialised_) return;
  WindowHandle cursorWindow = 0;
  // Bottom to top, so higher windows overwrite lower ones and the last one composed gets the
  // cursor.
  for (int slot = 0; slot < kWindows && stacking_[slot] != kEmptySlot; ++slot) {
    const WindowHandle h = stacking_[slot];
    if (!Valid(h) || windows_[h].hidden != 0) continue;
    Compose(windows_[h]);
    cursorWindow = h;
  }
  ApplyLayer();
  console_.ShowScreen(screen_.data(), screenRows_, screenCols_, snow_);
  PlaceCursor(windows_[cursorWindow]);
}

// Starts again from composed_ each time, so cells since cleared from the layer show the windows
// beneath again.
void WindowManager::ApplyLayer() {
  std::copy(composed_.begin(), composed_.end(), screen_.begin());
  for (std::size_t word = 0; word < layerSet_.size(); ++word) {
    // Clearing the lowest set bit each round visits only the set cells: a word of 40 (binary
    // 101000) yields positions 3 and 5.
    for (std::uint64_t bits = layerSet_[word]; bits != 0; bits &= bits - 1) {
      const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      screen_[at] = layer_[at];
    }
  }
}

// Takes zero-based positions and drops those off the screen, which lets frames and titles run over
// an edge.
void WindowManager::PutScreen(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (row < 0 || row >= screenRows_ || col < 0 || col >= screenCols_) return;
  composed_[static_cast<std::size_t>(row) * screenCols_ + col] = Cell{ch, attr};
}

// Copies the visible part of the buffer, then draws the decoration around it. A window 30 columns
// wide at screenLeft 60 on an 80-column screen is cut to 20. The title comes last because it
// overwrites part of the frame's top line.
void WindowManager::Compose(const WindowRecord& w) {
  // Cells that would fall off the screen or past the buffer are left out.
  const int width = std::min({w.visibleCols, screenCols_ - w.screenLeft, w.cols - w.viewCol});
  for (int r = 0; r < w.visibleRows && width > 0; ++r) {
    const int screenRow = w.screenTop + r;
    const int bufferRow = w.viewRow + r;
    if (screenRow >= screenRows_ || bufferRow >= w.rows) break;
    auto from = w.buffer.begin() + bufferRow * w.cols + w.viewCol;
    std::copy(from, from + width, composed_.begin() + screenRow * screenCols_ + w.screenLeft);
  }
  // The shadow lies one cell outside the frame, so it is drawn only together with one.
  if (FrameDrawn(w)) {
    ComposeFrame(w);
    ComposeShadow(w);
  }
  ComposeTitle(w);
}

// A frame needs a free row above, a free column to the left and a visible part at least two
// smaller than the screen each way: at most 23 x 78 on 25 x 80. Sides that still fall off the
// right or bottom are clipped by PutScreen.
bool WindowManager::FrameDrawn(const WindowRecord& w) const {
  return w.frameStyle != 0 && w.screenTop >= 1 && w.screenLeft >= 1 &&
         w.visibleRows <= screenRows_ - 2 && w.visibleCols <= screenCols_ - 2;
}

// Styles count from 1: 1 to 4 come from the table, higher ones from WDefineFrame. Style 0 must not
// get here; FrameDrawn holds it back.
const std::array<std::uint8_t, 8>& WindowManager::FrameChars(int style) const {
  if (style <= static_cast<int>(kFrameStyleTable.size())) return kFrameStyleTable[style - 1];
  return frameStyles_[style - 1];
}

void WindowManager::ComposeFrame(const WindowRecord& w) {
  const FrameRow& chars = FrameChars(w.frameStyle);
  const std::uint8_t attr = Map(w.frameAttr);
  // The frame surrounds the visible part and covers none of it: five rows from screenTop 3 fill
  // rows 3 to 7, with borders on 2 and 8.
  const int top = w.screenTop - 1, bottom = w.screenTop + w.visibleRows;
  const int left = w.screenLeft - 1, right = w.screenLeft + w.visibleCols;
  PutScreen(top, left, chars[kTopLeft], attr);
  PutScreen(top, right, chars[kTopRight], attr);
  PutScreen(bottom, left, chars[kBottomLeft], attr);
  PutScreen(bottom, right, chars[kBottomRight], attr);
  for (int col = left + 1; col < right; ++col) {
    PutScreen(top, col, chars[kTop], attr);
    PutScreen(bottom, col, chars[kBottom], attr);
  }
  for (int row = top + 1; row < bottom; ++row) {
    PutScreen(row, left, chars[kLeft], attr);
    PutScreen(row, right, chars[kRight], attr);
  }
}

void WindowManager::ComposeShadow(const WindowRecord& w) {
  // The shadow takes one more row and column than the frame, hence 3 here against 2 in FrameDrawn.
  if (w.shadowChar == 0 || w.visibleRows > screenRows_ - 3 || w.visibleCols > screenCols_ - 3)
    return;
  const std::uint8_t attr = Map(w.shadowAttr);
  auto shade = [&](int row, int col) {
    if (row < 0 || row >= screenRows_ || col < 0 || col >= screenCols_) return;
    Cell& cell = composed_[static_cast<std::size_t>(row) * screenCols_ + col];
    // Character 255 darkens what lies beneath and leaves it readable.
    if (w.shadowChar != kKeepCharacters) cell.ch = w.shadowChar;
    cell.attr = attr;
  };
  const int column = w.screenLeft + w.visibleCols + 1;  // right + 2
  const int row = w.screenTop + w.visibleRows + 1;      // bottom + 2
  // Both strips start one cell in from the frame's corner, which makes the shadow look offset. The
  // column stops above `row` and the bottom strip covers the shared corner.
  for (int r = w.screenTop; r < row; ++r) shade(r, column);
  for (int c = w.screenLeft; c <= column; ++c) shade(row, c);
}

// Needs only a row above the window, not a frame. One cell stays free at each end, so 20 visible
// columns show at most 18 characters.
void WindowManager::ComposeTitle(const WindowRecord& w) {
  if (w.title.empty() || w.screenTop < 1 || w.visibleCols < 3) return;
  const std::uint8_t attr = Map(w.titleAttr);
  const int length = std::min(static_cast<int>(w.title.size()), w.visibleCols - 2);
  for (int i = 0; i < length; ++i)
    PutScreen(w.screenTop - 1, w.screenLeft + 1 + i, static_cast<std::uint8_t>(w.title[i]), attr);
}

void WindowManager::PlaceCursor(const WindowRecord& w) {
  const bool inView = w.cursorRow >= w.viewRow && w.cursorRow < w.viewRow + w.visibleRows &&
                      w.cursorCol >= w.viewCol && w.cursorCol < w.viewCol + w.visibleCols;
  // From buffer to view to screen, then to the console's count from 1: cursorCol 30 with viewCol
  // 20 and screenLeft 5 gives column 16.
  const int row = w.cursorRow - w.viewRow + w.screenTop + 1;
  const int col = w.cursorCol - w.viewCol + w.screenLeft + 1;
  if (w.cursorSize == 0 || !inView || row > screenRows_ || col > screenCols_) {
    console_.HideCursor();
    return;
  }
  console_.SetCursorPosition(row, col);
  console_.SetCursorShape(cellHeight_ - w.cursorSize, cellHeight_ - 1);
}

// ---- Content and cursor ----

void WindowManager::Blank(WindowRecord& w) {
  std::fill(w.buffer.begin(), w.buffer.end(), Cell{' ', Map(w.attr)});
}

// Copying towards the front is valid for overlapping ranges. In a window of one row nothing moves
// and the fill blanks it.
void WindowManager::ScrollUp(WindowRecord& w) {
  std::copy(w.buffer.begin() + w.cols, w.buffer.end(), w.buffer.begin());
  std::fill(w.buffer.end() - w.cols, w.buffer.end(), Cell{' ', Map(w.attr)});
}

// On the last row with scrolling off, the cursor just returns to the first column, and further
// text overwrites that row.
void WindowManager::NewLine(WindowRecord& w) {
  w.cursorCol = 0;
  if (w.cursorRow + 1 < w.rows)
    ++w.cursorRow;
  else if (w.scrolling)
    ScrollUp(w);
}

void WindowManager::ObeyControl(WindowRecord& w, std::uint8_t ch) {
  switch (ch) {
    case 13:
      w.cursorCol = 0;
      break;
    case 10: {
      // A line feed keeps its column, but NewLine resets it, so it is saved and put back.
      const int col = w.cursorCol;
      NewLine(w);
      w.cursorCol = col;
      break;
    }
    case 8:
      // Moves the cursor only: nothing is erased, and it stops at the first column.
      if (w.cursorCol > 0) --w.cursorCol;
      break;
    case 9:
      if (w.cursorCol == w.cols - 1) {
        NewLine(w);
      } else {
        // Spaces up to the next tab stop; a narrow window's line ends first.
        for (int n = 8 - w.cursorCol % 8; n > 0; --n) {
          PutChar(w, ' ');
          // Column 0 means the line has wrapped, and the remaining spaces are dropped. In a window
          // of 10 columns, a tab at cursorCol 8 asks for eight spaces but stops after two.
          if (w.cursorCol == 0) break;
        }
      }
      break;
    case 12:
      // The cursor stays where it is, as it does in WClear.
      Blank(w);
      break;
    case 7:
      console_.Bell();
      break;
    default:
      break;
  }
}

// Codes outside these six print as glyphs even when control codes are on.
void WindowManager::PutChar(WindowRecord& w, std::uint8_t ch) {
  const bool obeyed = ch == 13 || ch == 10 || ch == 8 || ch == 9 || ch == 12 || ch == 7;
  if (w.controlCodes && obeyed) {
    ObeyControl(w, ch);
    return;
  }
  PutGlyph(w, ch);
}

void WindowManager::PutGlyph(WindowRecord& w, std::uint8_t ch) {
  // The attribute is mapped as the cell is written, so a later WMonochrome leaves printed text
  // alone, while frames, titles and shadows are mapped anew on each refresh.
  w.buffer[static_cast<std::size_t>(w.cursorRow) * w.cols + w.cursorCol] = Cell{ch, Map(w.attr)};
  if (w.cursorCol + 1 < w.cols)
    ++w.cursorCol;
  else
    NewLine(w);  // the cursor never rests past the last column
}

void WindowManager::WPrint(WindowHandle h, std::string_view text) {
  if (!Valid(h)) return;
  for (char c : text) PutChar(windows_[h], static_cast<std::uint8_t>(c));
}

void WindowManager::WPrintLiteral(WindowHandle h, std::string_view text) {
  if (!Valid(h)) return;
  for (char c : text) PutGlyph(windows_[h], static_cast<std::uint8_t>(c));
}

// The line break is added even when the text has just filled a row and wrapped, which then leaves
// an empty row.
void WindowManager::WPrintLine(WindowHandle h, std::string_view text) {
  if (!Valid(h)) return;
  WPrint(h, text);
  NewLine(windows_[h]);
}

// A bad row changes nothing, but a bad column still lets the row change: row 5, column 0 moves to
// row 5 in the current column.
void WindowManager::WLocate(WindowHandle h, int row, int col) {
  if (!Valid(h)) return;
  WindowRecord& w = windows_[h];
  if (row < 1 || row > w.rows) return;
  w.cursorRow = row - 1;
  if (col >= 1 && col <= w.cols) w.cursorCol = col - 1;
}

void WindowManager::WColor(WindowHandle h, int foreground, int background) {
  if (!Valid(h)) return;
  windows_[h].attr = ColourAttr(foreground, background);
}

void WindowManager::WClear(WindowHandle h) {
  if (Valid(h)) Blank(windows_[h]);
}

void WindowManager::WScrolling(WindowHandle h, int flag) {
  if (Valid(h)) windows_[h].scrolling = flag != 0;
}

void WindowManager::WControlCodes(WindowHandle h, int flag) {
  if (Valid(h)) windows_[h].controlCodes = flag != 0;
}

void WindowManager::WCursorSize(WindowHandle h, int lines) {
  if (!Valid(h) || lines < 0) return;
  // Capped at the cell height so that PlaceCursor's first scan line cannot drop below 0.
  windows_[h].cursorSize = std::min(lines, cellHeight_);
}

// ---- Geometry and decoration ----

void WindowManager::WMove(WindowHandle h, int top, int left) {
  if (!ValidPopup(h) || !InRange(top) || !InRange(left)) return;
  WindowRecord& w = windows_[h];
  // The visible part must fit on the screen or the move is ignored: 20 columns on a screen of 80
  // can start at 61 at most. The frame is not counted.
  if (left > screenCols_ - w.visibleCols + 1 || top > screenRows_ - w.visibleRows + 1) return;
  w.screenTop = top - 1;
  w.screenLeft = left - 1;
}

// Changes only how much of the buffer shows. Rows and columns cut off keep their content and
// reappear when the window is enlarged again.
void WindowManager::WResize(WindowHandle h, int rows, int cols) {
  if (!ValidPopup(h) || !InRange(rows) || !InRange(cols)) return;
  WindowRecord& w = windows_[h];
  if (rows > w.rows || cols > w.cols) return;
  w.visibleRows = rows;
  w.visibleCols = cols;
  // A view that would now run past the buffer's edge is pulled back inside.
  w.viewRow = std::min(w.viewRow, w.rows - rows);
  w.viewCol = std::min(w.viewCol, w.cols - cols);
}

void WindowManager::WSetView(WindowHandle h, int row, int col) {
  if (!Valid(h) || !InRange(row) || !InRange(col)) return;
  WindowRecord& w = windows_[h];
  // A bad row rejects the whole call, while a bad column only leaves viewCol as it was. Ten
  // visible rows of a 50-row buffer allow rows 1 to 41.
  if (row - 1 > w.rows - w.visibleRows) return;
  w.viewRow = row - 1;
  if (col - 1 <= w.cols - w.visibleCols) w.viewCol = col - 1;
}

// Style 0 removes the frame, and with it the shadow.
void WindowManager::WFrame(WindowHandle h, int style, int foreground, int background) {
  if (!ValidPopup(h) || style < 0 || style > 9) return;
  windows_[h].frameStyle = style;
  windows_[h].frameAttr = ColourAttr(foreground, background);
}

void WindowManager::WTitle(WindowHandle h, std::string_view text, int foreground, int background) {
  if (!ValidPopup(h)) return;
  // The cut at 70 matches the space ResetRecord reserves. An empty text removes the title.
  windows_[h].title.assign(text.substr(0, 70));
  windows_[h].titleAttr = ColourAttr(foreground, background);
}

void WindowManager::WShadow(WindowHandle h, std::string_view text, int foreground, int background) {
  if (!ValidPopup(h)) return;
  // Only the first character counts; 0 turns the shadow off.
  windows_[h].shadowChar = text.empty() ? 0 : static_cast<std::uint8_t>(text[0]);
  windows_[h].shadowAttr = ColourAttr(foreground, background);
}

// The four built-in styles cannot be replaced. Windows already using a redefined style change at
// the next refresh, since the characters are looked up while composing.
bool WindowManager::WDefineFrame(int style, std::string_view chars) {
  if (style < 5 || style > 9 || chars.size() != 8) return false;
  std::copy(chars.begin(), chars.end(), frameStyles_[style - 1].begin());
  return true;
}

void WindowManager::WMonochrome(int flag) {
  monochrome_ = flag != 0;
}

void WindowManager::WSnowCheck(int flag) {
  snow_ = flag != 0;
}

// ---- Queries ----

void WindowManager::WGetCursorSize(WindowHandle h, int& size) const {
  // Like the other queries here, leaves the output untouched for an invalid handle, so callers
  // should set a default first.
  if (Valid(h)) size = windows_[h].cursorSize;
}

void WindowManager::WGetCursor(WindowHandle h, int& row, int& col) const {
  if (!Valid(h)) return;
  row = windows_[h].cursorRow + 1;
  col = windows_[h].cursorCol + 1;
}

void WindowManager::WGetPosition(WindowHandle h, int& top, int& left) const {
  if (!Valid(h)) return;
  top = windows_[h].screenTop + 1;
  left = windows_[h].screenLeft + 1;
}

void WindowManager::WGetVisibleSize(WindowHandle h, int& rows, int& cols) const {
  if (!Valid(h)) return;
  rows = windows_[h].visibleRows;
  cols = windows_[h].visibleCols;
}

void WindowManager::WGetView(WindowHandle h, int& row, int& col) const {
  if (!Valid(h)) return;
  row = windows_[h].viewRow + 1;
  col = windows_[h].viewCol + 1;
}

void WindowManager::WGetSize(WindowHandle h, int& rows, int& cols) const {
  if (!Valid(h)) return;
  rows = windows_[h].rows;
  cols = windows_[h].cols;
}

void WindowManager::WMemoryNeeded(int rows, int cols, std::int32_t& bytes, int& status) {
  // Slightly stricter than the limit in WInit and WOpen: 65,504 bytes of cells plus 15 is 65,519,
  // so a size accepted here passes there too.
  if (!InRange(rows) || !InRange(cols) || rows * cols * 2 > 65'504) {
    bytes = 0;
    status = -1;
    return;
  }
  bytes = rows * cols * 2 + 16;
  status = 0;
}

// Reads the window's own buffer, so the result does not depend on other windows, the view or the
// layer. Positions outside give a default Cell.
Cell WindowManager::BufferCell(WindowHandle h, int row, int col) const {
  if (!Valid(h)) return Cell{};
  const WindowRecord& w = windows_[h];
  if (row < 1 || row > w.rows || col < 1 || col > w.cols) return Cell{};
  return w.buffer[static_cast<std::size_t>(row - 1) * w.cols + (col - 1)];
}

// ---- The top layer ----

void WindowManager::WLayerClear() {
  // Only the marks are cleared; old cells stay in layer_ but are ignored. The screen changes at
  // the next WLayerShow or WRefresh.
  std::fill(layerSet_.begin(), layerSet_.end(), 0);
}

void WindowManager::WLayerPrint(int row, int col, std::string_view text,
                                std::optional<std::uint8_t> attr) {
  if (!initialised_) return;
  // A given attribute stays in force for later calls without one. It is stored unmapped and mapped
  // on each use.
  if (attr) layerAttr_ = *attr;
  const std::uint8_t shown = Map(layerAttr_);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int r = row - 1, c = col - 1 + static_cast<int>(i);
    // Text does not wrap: characters beyond the row's edge are skipped.
    if (r < 0 || r >= screenRows_ || c < 0 || c >= screenCols_) continue;
    const std::size_t at = static_cast<std::size_t>(r) * screenCols_ + c;
    layer_[at] = Cell{static_cast<std::uint8_t>(text[i]), shown};
    // Cell 200 is bit 8 of word 3.
    layerSet_[at / 64] |= std::uint64_t{1} << (at % 64);
  }
}

// Uses the picture from the last WRefresh, so changes made to windows since then do not appear
// yet.
void WindowManager::WLayerShow() {
  if (!initialised_) return;
  ApplyLayer();
  // The console puts its cursor back where the last refresh left it.
  console_.ShowScreen(screen_.data(), screenRows_, screenCols_, snow_);
}

// ---- Reserving entry points ----
// The general-purpose allocator needs no memory set aside, so reserving
// comes down to the size check; WInit and WOpen report any real shortage.

int WindowManager::WInitReserved(int screenRows, int screenCols) {
  std::int32_t bytes = 0;
  int status = 0;
  WMemoryNeeded(screenRows, screenCols, bytes, status);
  // A side outside 1 to 255 gives -1 here, where WInit alone would return 1.
  if (status == -1) return -1;
  return WInit(screenRows, screenCols);
}

int WindowManager::WOpenReserved(int rows, int cols, int top, int left, int bottom, int right,
                                 WindowHandle& handle) {
  std::int32_t bytes = 0;
  int status = 0;
  WMemoryNeeded(rows, cols, bytes, status);
  // The size check comes first, so a bad size gives -1 even when no screen exists or no handle is
  // free.
  if (status == -1) return -1;
  return WOpen(rows, cols, top, left, bottom, right, handle);
}
