// A small terminal for the screen writer's tests: it takes the sequences of
// the xterm and tmux families the writer may send and keeps the cells they
// leave, so that what the writer meant can be checked against what a
// terminal would show. It starts as a real one does: G0 and G1 both ASCII,
// G0 in use, so SO shows line drawing only after ESC ) 0.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// A default cell is a blank in the terminal's own colours, and also serves as the reset pen. The
// glyph is a string because it may hold several UTF-8 bytes, or "acs:" and a letter for a
// line-drawing character.
struct MiniCell {
  std::string glyph = " ";
  int fg = -1, bg = -1;  // -1: the terminal's own
  bool bold = false, blink = false, reverse = false;
};

class MiniTerminal {
 public:
  // `bce`: erasing keeps the background; `xenl`: after the last column the
  // wrap waits for the next character, else it comes at once.
  MiniTerminal(int rows, int cols, bool bce, bool xenl)
      : rows_(rows),
        cols_(cols),
        bce_(bce),
        xenl_(xenl),
        bottom_(rows - 1),
        cells_(static_cast<std::size_t>(rows) * cols) {}

  const MiniCell& At(int row, int col) const { return cells_[row * cols_ + col]; }
  int Row() const { return row_; }
  int Col() const { return col_; }
  bool CursorShown() const { return cursorShown_; }
  // As xterm does: a multibyte character is repeated too.
  void RepeatMultibyte() { repeatsMultibyte_ = true; }

  void Feed(std::string_view bytes) {
    for (char c : bytes) Take(static_cast<unsigned char>(c));
  }

 private:
  void Take(unsigned char c) {
    if (state_ == kEscape) return Escape(c);
    if (state_ == kCsi) return Csi(c);
    if (state_ == kCharsetG0 || state_ == kCharsetG1) {
      lineDrawingIn_[state_ == kCharsetG1 ? 1 : 0] = c == '0';
      state_ = kText;
      return;
    }
    if (utf8Left_ > 0 && (c & 0xC0) == 0x80) {
      glyph_ += static_cast<char>(c);
      if (--utf8Left_ == 0) {
        Print(glyph_);
        if (repeatsMultibyte_) repeatable_ = glyph_;
      }
      return;
    }
    // As tmux does: only an ASCII character written just before, with no
    // control or sequence between, is repeated.
    if (c != 0x1b) repeatable_.clear();
    switch (c) {
      case 0x1b:
        state_ = kEscape;
        return;
      case '\r':
        col_ = 0, pending_ = false;
        return;
      case '\n':
        pending_ = false, Index();
        return;
      case '\b':
        col_ = std::max(0, col_ - 1), pending_ = false;
        return;
      case 0x0e:
        shifted_ = true;
        return;
      case 0x0f:
        shifted_ = false;
        return;
      case 0x07:
        return;
      default:
        break;
    }
    if (c >= 0xC0) {
      glyph_ = std::string(1, static_cast<char>(c));
      utf8Left_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      return;
    }
    if (c >= 0x20 && c < 0x7f) {
      std::string g(1, static_cast<char>(c));
      // The line-drawing set leaves the blank a blank.
      if (lineDrawingIn_[shifted_ ? 1 : 0] && c != ' ') g = "acs:" + g;
      Print(g);
      repeatable_ = g;
    }
  }

  void Escape(unsigned char c) {
    state_ = kText;
    if (c != '[') repeatable_.clear();
    if (c == '[') {
      state_ = kCsi;
      params_.clear();
      return;
    }
    if (c == '(') state_ = kCharsetG0;
    if (c == ')') state_ = kCharsetG1;
    if (c == 'M') ReverseIndex();
    // ESC = and ESC > (the keypad) change nothing on the screen.
  }

  void Csi(unsigned char c) {
    if (c < 0x40) {
      params_ += static_cast<char>(c);
      return;
    }
    state_ = kText;
    const bool privateMode = !params_.empty() && params_[0] == '?';
    std::vector<int> p;
    std::string number;
    for (char ch : params_.substr(privateMode ? 1 : 0) + ";") {
      if (ch >= '0' && ch <= '9') {
        number += ch;
      } else if (ch == ';') {
        p.push_back(number.empty() ? -1 : std::stoi(number));
        number.clear();
      }
    }
    if (params_.find(' ') != std::string::npos) return;  // the cursor's shape
    auto arg = [&](std::size_t i, int otherwise) {
      return i < p.size() && p[i] >= 0 ? p[i] : otherwise;
    };
    const int n = std::max(1, arg(0, 1));
    if (c == 'b') {
      const std::string glyph = repeatable_;
      for (int i = 0; i < n && !glyph.empty(); ++i) Print(glyph);
      repeatable_.clear();
      return;
    }
    repeatable_.clear();
    pending_ = false;
    switch (c) {
      case 'H':
        row_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
        col_ = std::clamp(arg(1, 1) - 1, 0, cols_ - 1);
        break;
      case 'A':
        row_ = std::max(0, row_ - n);
        break;
      case 'B':
        row_ = std::min(rows_ - 1, row_ + n);
        break;
      case 'C':
        col_ = std::min(cols_ - 1, col_ + n);
        break;
      case 'D':
        col_ = std::max(0, col_ - n);
        break;
      case 'G':
        col_ = std::clamp(n - 1, 0, cols_ - 1);
        break;
      case 'd':
        row_ = std::clamp(n - 1, 0, rows_ - 1);
        break;
      case 'K':
        Erase(row_, col_, cols_);
        break;
      case 'X':
        Erase(row_, col_, std::min(cols_, col_ + n));
        break;
      case 'J':
        for (int r = arg(0, 0) == 2 ? 0 : row_; r < rows_; ++r)
          Erase(r, r == row_ && arg(0, 0) != 2 ? col_ : 0, cols_);
        break;
      case 'm':
        Graphics(p);
        break;
      case 'r':
        top_ = arg(0, 1) - 1, bottom_ = arg(1, rows_) - 1;
        row_ = col_ = 0;
        break;
      case 'h':
      case 'l':
        Mode(privateMode, p, c == 'h');
        break;
      default:
        break;  // window reports and the like
    }
  }

  void Mode(bool privateMode, const std::vector<int>& p, bool on) {
    for (int m : p) {
      if (privateMode && m == 25) cursorShown_ = on;
      if (privateMode && m == 7) autowrap_ = on;
      // Entering the alternate screen blanks the one grid there is; leaving it brings nothing
      // back.
      if (privateMode && m == 1049 && on) Erase(0, 0, cols_, rows_);
      if (!privateMode && m == 4) insert_ = on;
    }
  }

  void Graphics(const std::vector<int>& p) {
    for (int g : p.empty() ? std::vector<int>{0} : p) {
      // A missing number arrives as -1, so a bare ESC [m resets the pen just as 0 does.
      if (g <= 0)
        pen_ = MiniCell{};
      else if (g == 1)
        pen_.bold = true;
      else if (g == 5)
        pen_.blink = true;
      else if (g == 7)
        pen_.reverse = true;
      else if (g >= 30 && g <= 37)
        pen_.fg = g - 30;
      else if (g >= 90 && g <= 97)
        pen_.fg = g - 90 + 8;
      else if (g >= 40 && g <= 47)
        pen_.bg = g - 40;
    }
  }

  void Print(const std::string& glyph) {
    // A wrap left waiting by the last column happens only now. On 80 columns the 80th character
    // leaves the cursor at column 79, and the 81st goes to column 0 of the next line.
    if (pending_ && autowrap_) {
      pending_ = false;
      col_ = 0;
      Index();
    }
    MiniCell cell = pen_;
    cell.glyph = glyph;
    if (insert_) {
      auto from = cells_.begin() + row_ * cols_;
      // Moves the rest of the line one cell right and drops its last cell. The ranges overlap, so
      // the copy must run from the end.
      std::copy_backward(from + col_, from + cols_ - 1, from + cols_);
    }
    cells_[row_ * cols_ + col_] = cell;
    // With autowrap off, the cursor stays in the last column and the next character overwrites
    // this one.
    if (col_ < cols_ - 1) {
      ++col_;
    } else if (autowrap_ && xenl_) {
      pending_ = true;
    } else if (autowrap_) {
      col_ = 0;
      Index();
    }
  }

  void Index() {
    if (row_ != bottom_) {
      row_ = std::min(rows_ - 1, row_ + 1);
      return;
    }
    auto line = [this](int r) { return cells_.begin() + r * cols_; };
    std::copy(line(top_ + 1), line(bottom_ + 1), line(top_));
    Erase(bottom_, 0, cols_);
  }

  void ReverseIndex() {
    if (row_ != top_) {
      row_ = std::max(0, row_ - 1);
      return;
    }
    auto line = [this](int r) { return cells_.begin() + r * cols_; };
    // Lines move down over one another here, so the copy runs backward, where Index can go
    // forward.
    std::copy_backward(line(top_), line(bottom_), line(bottom_ + 1));
    Erase(top_, 0, cols_);
  }

  // Blanks the columns from `from` up to but not including `to`. With bce_ set the blanks take the
  // pen's background, but no other attribute of it.
  void Erase(int row, int from, int to, int rows = 1) {
    MiniCell blank;
    if (bce_) blank.bg = pen_.bg;
    for (int r = row; r < row + rows; ++r)
      for (int c = from; c < to; ++c) cells_[r * cols_ + c] = blank;
  }

  enum State { kText, kEscape, kCsi, kCharsetG0, kCharsetG1 };
  int rows_, cols_;
  bool bce_, xenl_;
  int row_ = 0, col_ = 0, top_ = 0, bottom_;
  bool pending_ = false, autowrap_ = true, insert_ = false;
  bool lineDrawingIn_[2] = {false, false};  // G0, G1
  bool shifted_ = false;                    // SO: G1 in use
  bool cursorShown_ = true;
  State state_ = kText;
  std::string params_, glyph_;
  std::string repeatable_;
  bool repeatsMultibyte_ = false;  // the glyph a repeat (CSI n b) writes again
  int utf8Left_ = 0;
  MiniCell pen_;
  std::vector<MiniCell> cells_;
};
