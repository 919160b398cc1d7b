// The screen writer's room: the desk's 25 x 80 picture and the cursor it
// asks for, sent to the terminal as frames through the ScreenWriter.
//
// A key often brings several refreshes (opening the editor draws the list,
// opens the field and places the cursor), so a frame is not sent at each
// one: it goes when the desk next finds no key waiting, before a pause
// (Flush), or once the desk has drawn nothing for kHoldMs while no key
// waits. So each key ends in one write of what changed, and a burst of keys
// in one write of where it led. The hold is kept by a pacer thread that
// sleeps on a timer the desk's thread sets when a frame falls due and
// clears when it sends it: the pacer wakes only when a frame has waited the
// whole hold, never at a frame the desk sent itself.
//
// A slow line (a serial terminal) is not sent a frame while it has not
// taken the last one: what its driver still holds (TIOCOUTQ), or what the
// line's speed cannot yet have carried. The frame that waits is sent once
// the line is free, always the latest picture, so a title played on a
// slow line skips frames instead of trailing behind.
//
// The picture last given is kept, so the desk comes back whole after the
// terminal was too small or lent to another program.
#pragma once

#include <chrono>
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
  // Sends the frame that waits, if any (or, on a busy slow line, as soon as
  // the line is free).
  void Flush();
  // While true, keys wait to be read: frames are held back, by the pacer
  // too, until the desk reads on and finds none (ncurses' typeahead rule).
  void HoldFrames(bool hold);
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
  // How long the line still takes to carry what was sent; 0 when free.
  int LineBusyMs();
  void Arm(int ms);
  void Disarm();
  void StartPacing();
  void SendAgain(Lock& lock, int rows, int cols, std::string_view tooSmallLine);
  CursorWish Parked() const;
  void Write(const std::string& bytes);
  void Pace();
  void StopPacing();

  int fd_;
  // Everything below is the desk's thread's and the pacer's, under mutex_.
  mutable std::mutex mutex_;
  int timer_ = -1;  // the pacer's timerfd
  std::thread pacer_;
  bool stopping_ = false;
  bool due_ = false;    // a frame waits to be sent
  bool armed_ = false;  // the timer runs
  bool hold_ = false;   // keys wait to be read
  // The line's speed where the terminal declares a slow one (bytes a
  // second, 0: fast or not known), and when what was sent is all carried.
  int lineBytesPerSecond_ = 0;
  std::chrono::steady_clock::time_point lineFreeAt_;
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
