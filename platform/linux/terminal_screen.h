// The screen writer's room: the desk's 25 x 80 picture and the cursor it
// asks for, sent to the terminal as frames through the ScreenWriter.
//
// A key often brings several refreshes (opening the editor draws the list,
// opens the field and places the cursor), so a frame is not sent at each
// one: it goes when the desk next waits for a key (or asks anything else of
// the console), or once the desk has drawn nothing for kHoldMs, as before a
// pause. So each key ends in one write of what changed. The picture last
// given is kept, so the desk comes back whole after the terminal was too
// small or lent to another program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/linux/terminal_writer.h"

class TerminalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  // How long a frame waits for the next refresh of the same key.
  static constexpr int kHoldMs = 8;

  explicit TerminalScreen(int fd) : fd_(fd) {}
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // The terminal is the desk's, `rows` x `cols`: into its screen; nothing
  // is drawn before the desk's first picture.
  void Begin(TerminalCapabilities caps, bool utf8, bool colour, int rows, int cols);
  // Out of the desk's screen (the terminal's own attributes, cursor and
  // screen back), until TakeBack.
  void Leave();
  // Leave, and no more frames: before the terminal is given back for good.
  void End();
  // The bytes of Leave, for a way out that cannot build them (a crash).
  std::string LeaveSequence() const;
  // The terminal as another program gets it after Leave: light grey on
  // black, cleared, `banner` on its first line.
  void WritePlain(std::string_view banner);
  // Into the desk's screen again after Leave, at the terminal's size now,
  // and everything drawn again (or the too-small line when it is not empty).
  void TakeBack(int rows, int cols, std::string_view tooSmallLine);

  // Keeps the picture for the next frame.
  void Show(const Cell* cells, int rows, int cols);
  // The cursor's place and look are kept at any time, and shown while the
  // terminal is the desk's.
  void SetCursorPosition(int row, int col);  // zero-based
  void SetCursorSize(int scanLines);
  void HideCursor();
  // Sends the frame that waits, if any.
  void Flush();
  void Bell();

  // The terminal's new size: everything again, or the too-small line when
  // it is not empty.
  void Resize(int rows, int cols, std::string_view tooSmallLine);
  int Rows() const;
  int Cols() const;
  bool Covered() const;

 private:
  using Lock = std::unique_lock<std::mutex>;
  void Due(Lock& lock);
  void SendFrame(Lock& lock);
  void SendAgain(Lock& lock, int rows, int cols, std::string_view tooSmallLine);
  CursorWish Parked() const;
  void Write(const std::string& bytes) const;
  void Pace();
  void StopPacing();

  int fd_;
  // Everything below is the desk's thread's and the pacer's, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread pacer_;
  bool stopping_ = false;
  bool due_ = false;  // a frame waits to be sent
  std::chrono::steady_clock::time_point dueAt_;
  std::unique_ptr<ScreenWriter> writer_;
  bool live_ = false;     // the terminal is the desk's: between Begin or TakeBack and Leave
  bool covered_ = false;  // the desk is hidden behind the too-small line
  std::string tooSmallLine_;
  // The 25 x 80 picture last given, and the terminal's whole picture.
  std::vector<Cell> desk_ = std::vector<Cell>(kRows * kColumns, Cell{' ', 7});
  std::vector<Cell> terminal_;
  int cursorRow_ = 0, cursorCol_ = 0;
  int cursorSize_ = 2;
  bool cursorVisible_ = true;
  bool canHide_ = true;  // the terminal can hide its cursor
};
