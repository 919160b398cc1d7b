// The program state kept for the whole run, and the services every screen
// reaches through it. Every screen takes Desk&; the tests build one over
// the fakes of tests/fakes/.
#pragma once

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desk/flow.h"
#include "desk/options.h"
#include "platform/clock.h"
#include "platform/command_interpreter.h"
#include "platform/console.h"
#include "platform/folder_lock.h"
#include "platform/printer.h"
#include "platform/random.h"
#include "platform/serial_port.h"
#include "stored/directory.h"
#include "stored/settings.h"
#include "toolkit/console_services.h"
#include "toolkit/window_manager.h"

// Thrown by the key-reading path and by Pause once a signal has asked the
// program to end, or the terminal's input has ended; the driver catches it
// and leaves through shutdown.
struct ShutdownRequested {};

// The devices and operating-system services the desk runs over, made by
// main.cpp (the fakes in the tests). Built by name:
// Services{.console = ..., .clock = ..., ...}.
struct Services {
  Console& console;
  Clock& clock;
  SerialPort& serial;
  Printer& printer;
  CommandInterpreter& interpreter;
  Random& random;
};

// The desk's windows. Start-up opens the three pop-ups once; each screen
// resizes, places and fills them, and ClosePopups hides them all.
enum DeskWindow : WindowHandle {
  kMainWindow = 0,   // the main screen: the frame, the list and the legend
  kPopup = 1,        // a screen's own window, and every notice
  kSecondPopup = 2,  // one more beside it (the entry editor's hint)
  kThirdPopup = 3,   // a field typed over the screen (the entry's fields, the setup texts)
};

// Where OpenPopup put the pop-up, changed by MovePopup.
struct PopupPlacement {
  int row = 1;
  int column = 1;
};

// Where MovePopup may put the screen's pop-up: the rows and columns its
// top left corner may take, set by each screen that lets it move.
struct MovableBounds {
  int minColumn = 1, maxColumn = 1, minRow = 1, maxRow = 1;
};

// The screen's pop-up (kPopup), which the arrow keys move.
struct PopupState {
  PopupPlacement placement;
  MovableBounds movableBounds;
};

// What the DIALER window dials (the call's dialMode).
enum class CallMode {
  kEntry,             // the current entry's number, under the dial prefix unless it starts with X
  kManual,            // the keypad's number as it stands (the keypad's Enter)
  kManualWithPrefix,  // the keypad's number under the dial prefix (the keypad's Tab)
};

// What the DIALER window dials, and the call being timed and logged.
struct CallState {
  CallMode dialMode = CallMode::kEntry;
  // The keypad's number.
  std::string manualNumber;
  // The number the command line gave to dial (a tel: URI, --dial): the
  // first pass of the command loop opens the DIALER window for it.
  std::string dialOnStart;
  // When the call began: row 25 and the log line count its time from it.
  std::string callStartTime = "00:00:00";
  // A call is being timed: row 25 shows its elapsed time, F10 ends it.
  bool callActive = false;
  // The call's line in DIALLOG.LOG waits for its elapsed time.
  bool logLinePending = false;
  std::FILE* callLog = nullptr;  // open while logLinePending
};

// The desk's folder and its files: PHONELIS beside the table read from it,
// and a disk error waiting for its notice.
struct FileState {
  // The folder of PHONELIS, CONFDAT.DAT and DIALLOG.LOG (the current
  // directory).
  std::filesystem::path folder = ".";
  // PHONELIS was there at start-up but could not be read: nothing is saved
  // over it until the program is started again.
  bool directoryUnreadable = false;
  // The last save of the table failed: the way out saves again first.
  bool directoryUnsaved = false;
  // The desk's lock on its folder, and through it the directory's lock,
  // held while the table may differ from PHONELIS (desk_files.h); none in
  // tests that need no lock.
  FolderLock* folderLock = nullptr;
  // The version of PHONELIS the table was last read from or saved to:
  // another, and another writer has replaced the file.
  std::optional<FileStamp> directoryStamp;
  // The reason of a disk error met where no notice could be shown (F10 on
  // any screen): the command loop shows the notice next.
  std::string pendingDiskError;
};

// F1 and the help it asks for.
struct HelpState {
  // The key just polled was F1 (AnswerHelp answers it).
  bool helpRequest = false;
  // The line of README.DOC the help viewer opens at.
  std::string helpTopic;
  // Where README.DOC is looked for after the desk's folder, in order
  // (HelpFolders, program/help_folders.cpp).
  std::vector<std::filesystem::path> helpFolders;
};

class Desk;

// Work the desk does at each clock tick beside the clock: the caller-ID
// watch (modem/caller_id_watch.h) when it is turned on.
class TickWork {
 public:
  virtual ~TickWork() = default;
  // Runs inside the clock event, after the clock is written to row 25 and
  // before the row is shown.
  virtual void Tick(Desk& desk) = 0;
  // Before a modem operation opens the port: the port is left to it.
  virtual void ReleasePort(Desk& desk) = 0;
  // At shutdown: what is still under way is ended.
  virtual void Finish(Desk& desk) = 0;
};

class Desk : public KeySource {
 public:
  Desk(Services services, StartupOptions startup);
  ~Desk() override;
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // What the desk runs over, and the keys and windows it works with.
  Services services;
  Keyboard keyboard;
  WindowManager wm;

  // The run's records, and the files they come from.
  StartupOptions options;
  Settings settings;
  DirectoryTable table;
  FileState files;

  // What the screens share besides: the call, the pop-up, F1.
  CallState call;
  PopupState popup;
  HelpState help;

  // What the way out could not do (a save, the call log's end), told once
  // the terminal is given back.
  std::vector<std::string> shutdownProblems;

  // The once-per-second clock event, and what runs in it besides the clock.
  bool clockEnabled = false;
  std::unique_ptr<TickWork> tickWork;
  // A modem operation is about to open the port.
  void LeavePortToModem() {
    if (tickWork) tickWork->ReleasePort(*this);
  }

  // The key-reading path of the program: the keyboard queue, then the
  // terminal; between two reads it repaints after a resize and runs the
  // clock event when a new second has begun. With no key waiting it sleeps
  // until a key comes or the next clock second begins.
  KeyCode ReadKey() override;
  // ReadKey for the call screen: it also wakes for a byte from the modem,
  // and no later than `withinMs` from now.
  KeyCode ReadKeyOrModemByte(int withinMs);
  // ReadKey that never waits.
  KeyCode ReadKeyNow();
  bool InsertState() const override { return keyboard.InsertState(); }
  void SetInsertState(bool on) override { keyboard.SetInsertState(on); }

  // Runs the clock event now if a new second has begun and it is enabled.
  void CheckClock();
  // The clock event: row 25's time, and during a call its elapsed time,
  // written to the window manager's top layer, and the tick work beside it.
  void ClockTick();
  // Pauses n units of 1 ms (Delay); a shutdown request ends the pause
  // within a slice, with ShutdownRequested.
  void Pause(int n);

  // Set by the signal handlers; the driver leaves through shutdown.
  static volatile std::sig_atomic_t quitRequested;

 private:
  KeyCode ReadKeyWithin(int waitMs, int alsoDescriptor);
  int MsToNextSecond();

  std::string lastTickTime_;
};
