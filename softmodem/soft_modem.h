// rdk14-softmodem: a program that stands where a modem would, on the line
// the desk gives it (standard input and output). It answers the desk's
// command lines as a modem does, turns a dial into a run of the configured
// dial command with the number in it, and the hang-up (ATH, the line's
// hang-up signal, the line closing) into a run of the hang-up command.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "softmodem/incoming_calls.h"

// How long a dial command has to end after its SIGTERM before its whole
// process group is killed. Shorter than the desk's own wait for the modem
// to end once the line is closed (1 s), so that the modem outlives it.
inline constexpr std::chrono::milliseconds kDialEndWait{500};

struct SoftModemConfig {
  std::vector<std::string> dial;    // words; some hold {number}
  std::vector<std::string> hangUp;  // words; none: nothing is run
  // words; none: no calls come in. Runs while the line is served, and
  // what it says of an incoming call goes to the desk as caller ID.
  std::vector<std::string> incoming;
  // Not empty when the command line is wrong: the modem then answers
  // every command line with ERROR and this reason, so that the desk's
  // reply line shows it.
  std::string error;
  bool help = false;
  bool version = false;
};

extern const char* const kSoftModemUsage;

SoftModemConfig ParseSoftModemArguments(const std::vector<std::string>& args);

class SoftModem {
 public:
  explicit SoftModem(SoftModemConfig config) : config_(std::move(config)) {}
  // Serves the line until it closes or a SIGTERM comes; the exit status.
  int Run(int in, int out);

 private:
  // One wait for the line or a signal; false once the line has closed or
  // the modem is told to end.
  bool Serve(int in);
  bool TakeSignals();
  void TakeByte(char c);
  void RunLine(const std::string& line);
  void Dial(const std::string& dialString);
  // The end of the call being made, if any: the dial command, when it still
  // runs, is ended, and the hang-up command runs. False when that could not
  // be started.
  bool EndCall();
  // Kills every group whose dial command was told to end and whose wait is
  // over; the milliseconds until the next such wait is over, or -1.
  int KillOverdue();
  // On the way out: the groups still ending are given the rest of their wait.
  void FinishEnding();
  void ReapChildren();
  void Reply(const std::string& text);
  // Bytes to the desk as they are (an incoming call's report).
  void Send(const std::string& bytes);

  SoftModemConfig config_;
  int out_ = -1;
  std::string line_;
  bool lineTooLong_ = false;
  bool inCall_ = false;
  std::string number_;  // of the call being made
  pid_t dialPid_ = -1;  // the dial command while it runs
  // Dial commands told to end: their process groups, and when they are
  // killed if anything of them still runs.
  struct Ending {
    pid_t group;
    std::chrono::steady_clock::time_point killAt;
  };
  std::vector<Ending> ending_;
  std::string startError_;
  IncomingCalls incoming_;
};
