// What the desk does while the printer keeps it waiting (a printer that
// takes no data, a print command that never reads or is slow to end): the
// clock goes on, F10 still ends a call, and Esc gives the wait up, as it
// gives printing up at the not-ready prompt.
#pragma once

class Desk;

class PrinterWait {
 public:
  // Answers the printer's waits from now until this object goes.
  explicit PrinterWait(Desk& desk);
  ~PrinterWait();
  PrinterWait(const PrinterWait&) = delete;
  PrinterWait& operator=(const PrinterWait&) = delete;

  // Esc ended a wait (or the program is to end): the user gave printing up.
  bool GivenUp() const { return givenUp_; }

 private:
  bool KeepWaiting();

  Desk& desk_;
  bool givenUp_ = false;
};
