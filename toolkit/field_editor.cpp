#include "toolkit/field_editor.h"

#include <algorithm>

#include "codes/scan_codes.h"

namespace {

constexpr int kInsertCursor = 3;     // scan lines while inserting
constexpr int kOverwriteCursor = 1;  // scan lines while overwriting

// One call's editing state: the field start (r, c), the limit and the
// insertion point p (0 = before the first character).
class FieldEdit {
 public:
  FieldEdit(WindowManager& wm, KeySource& keys, WindowHandle window, std::string_view allowed,
            int row, int column, int limit, std::string& text)
      : wm_(wm),
        keys_(keys),
        window_(window),
        allowed_(allowed),
        r_(row),
        c_(column),
        limit_(limit),
        text_(text) {}

  void Start() {
    text_.resize(std::min(text_.size(), static_cast<std::size_t>(limit_)));
    if (wm_.WTopmost() != window_) wm_.WToFront(window_);
    PrintFrom(text_);
    wm_.WLocate(window_, r_, c_);
    Adjust();
  }

  // The window's cursor goes back to the insertion point, where the
  // caller finds it.
  void Finish() { wm_.WLocate(window_, r_, c_ + p_); }

  // Acts on one key that is not an exit key.
  void Handle(const KeyCode& key) {
    if (int scanCode = ScanCodeOf(key); scanCode >= 0) {
      HandleExtended(scanCode);
    } else if (key.size() == 1) {
      int code = static_cast<unsigned char>(key[0]);
      if (code < 32) {
        HandleControl(code);
      } else {
        Type(key[0]);
      }
    }
    wm_.WRefresh();
  }

 private:
  int Length() const { return static_cast<int>(text_.size()); }

  void HandleExtended(int scanCode) {
    switch (scanCode) {
      case scan::kHome:
        MoveTo(0);
        break;
      case scan::kLeft:
        if (p_ > 0) MoveTo(p_ - 1);
        break;
      case scan::kRight:
        if (p_ < Length()) MoveTo(p_ + 1);
        break;
      case scan::kEnd:
        MoveTo(Length());
        break;
      // The keyboard has already flipped the insert toggle on reading Ins.
      case scan::kIns:
        Adjust();
        break;
      case scan::kDel:
        DeleteAtP();
        break;
      default:
        break;
    }
  }

  // Control keys act by their letter: D right, S left, G delete, H
  // backspace, V the insert toggle.
  void HandleControl(int code) {
    switch (code + 64) {
      case 'D':
        if (p_ < Length()) MoveTo(p_ + 1);
        break;
      case 'S':
        if (p_ > 0) MoveTo(p_ - 1);
        break;
      case 'G':
        DeleteAtP();
        break;
      case 'H':
        Backspace();
        break;
      case 'V':
        keys_.SetInsertState(!keys_.InsertState());
        Adjust();
        break;
      default:
        break;
    }
  }

  void Type(char ch) {
    // A full field takes nothing, not even a replacement in overwrite mode.
    if (Length() >= limit_) return;
    if (!allowed_.empty() && allowed_.find(ch) == std::string_view::npos) return;
    auto at = static_cast<std::size_t>(p_);
    if (keys_.InsertState() || at == text_.size()) {
      text_.insert(at, 1, ch);
    } else {
      text_[at] = ch;
    }
    PrintFrom(text_);
    MoveTo(p_ + 1);
  }

  void DeleteAtP() {
    if (text_.empty()) return;
    if (p_ < Length()) text_.erase(static_cast<std::size_t>(p_), 1);
    // The trailing blank wipes the old last character.
    PrintFrom(text_ + ' ');
    MoveTo(p_);
  }

  void Backspace() {
    if (p_ == 0) return;
    --p_;
    wm_.WLocate(window_, r_, c_ + p_);
    DeleteAtP();
  }

  void MoveTo(int p) {
    p_ = p;
    wm_.WLocate(window_, r_, c_ + p_);
    Adjust();
  }

  void PrintFrom(const std::string& shown) {
    wm_.WLocate(window_, r_, c_);
    // A text from a file may hold any byte: it is shown, never obeyed.
    wm_.WPrintLiteral(window_, shown);
  }

  // Keeps the cursor column in view and shows the insert state by the
  // cursor's height.
  void Adjust() {
    int viewRow = 1, viewCol = 1, visibleRows = 0, visibleCols = 0;
    wm_.WGetView(window_, viewRow, viewCol);
    wm_.WGetVisibleSize(window_, visibleRows, visibleCols);
    int column = c_ + p_;
    // A text as wide as the window is shown whole: the cursor after its
    // last character rests on the last cell rather than scroll the first
    // character out of sight.
    if (p_ == Length() && Length() == visibleCols) {
      --column;
      wm_.WLocate(window_, r_, column);
    }
    if (column < viewCol) {
      wm_.WSetView(window_, viewRow, column);
    } else if (column > viewCol + visibleCols - 1) {
      wm_.WSetView(window_, viewRow, column - visibleCols + 1);
    }
    wm_.WCursorSize(window_, keys_.InsertState() ? kInsertCursor : kOverwriteCursor);
    wm_.WRefresh();
  }

  WindowManager& wm_;
  KeySource& keys_;
  WindowHandle window_;
  std::string_view allowed_;
  int r_, c_, limit_;
  std::string& text_;
  int p_ = 0;
};

bool IsExitKey(const KeyCode& key, std::string_view exitKeys, std::string_view extendedExitKeys) {
  if (int scanCode = ScanCodeOf(key); scanCode >= 0) {
    return extendedExitKeys.find(static_cast<char>(scanCode)) != std::string_view::npos;
  }
  return key.size() == 1 && exitKeys.find(key[0]) != std::string_view::npos;
}

KeyCode WaitForKey(KeySource& keys) {
  for (;;) {
    KeyCode key = keys.ReadKey();
    if (!key.empty()) return key;
  }
}

}  // namespace

void WInput(WindowManager& wm, KeySource& keys, WindowHandle& window, std::string_view allowed,
            std::string_view exitKeys, std::string_view extendedExitKeys, int& maximumLength,
            std::string& text, KeyCode& exitKey) {
  const bool insertAtStart = keys.InsertState();
  int cursorSize = 0, row = 1, column = 1, bufferRows = 0, bufferCols = 0;
  wm.WGetCursorSize(window, cursorSize);
  wm.WGetCursor(window, row, column);
  wm.WGetSize(window, bufferRows, bufferCols);

  const int room = bufferCols - column;
  const int limit = maximumLength <= 0 || maximumLength > room ? room : maximumLength;
  if (limit <= 0) return;

  exitKey.clear();
  FieldEdit edit(wm, keys, window, allowed, row, column, limit, text);
  edit.Start();
  for (;;) {
    KeyCode key = WaitForKey(keys);
    if (IsExitKey(key, exitKeys, extendedExitKeys)) {
      exitKey = key;
      edit.Finish();
      break;
    }
    edit.Handle(key);
  }

  wm.WCursorSize(window, cursorSize);
  wm.WRefresh();
  keys.SetInsertState(insertAtStart);
}
