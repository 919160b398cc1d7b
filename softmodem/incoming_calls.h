// Calls coming in to a softphone: an agent (a baresip that listens for
// calls) runs beside the modem, and what it says of a call is told to the
// desk as a Hayes voice modem with caller ID tells it: RING, then DATE,
// TIME, NMBR and NAME, and RING again while the call rings.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct AgentCaller {
  std::string number;  // digits, with a leading + ; empty when the caller has none
  std::string name;    // printable ASCII; empty when none was given
};

// What one line of the agent's output says.
struct AgentNews {
  enum class Kind {
    kNone,
    kIncoming,  // "...: Incoming call from: NAME sip:USER@HOST - (press 'a' to accept)"
    kOver,      // the call was answered or has ended ("Call established", "session closed")
  };
  Kind kind = Kind::kNone;
  AgentCaller caller;
};

AgentNews ReadAgentLine(std::string_view line);

// The report of a call at `now`: RING, then the caller's lines.
std::string CallerIdReport(const AgentCaller& caller, const std::tm& now);

class IncomingCalls {
 public:
  // A ring every so often while a call rings, as a telephone line rings;
  // a call no one has ended stops ringing after the longest ring.
  static constexpr std::int64_t kRingEveryMs = 5000;
  static constexpr std::int64_t kLongestRingMs = 90000;

  IncomingCalls() = default;
  IncomingCalls(const IncomingCalls&) = delete;
  IncomingCalls& operator=(const IncomingCalls&) = delete;
  ~IncomingCalls() { Stop(); }

  // Runs the agent, in a session of its own, its output on a pipe; false
  // with the reason in `error` when it cannot be run.
  bool Start(const std::vector<std::string>& words, std::string& error);
  // What turns readable when the agent says something; -1 without one.
  int Descriptor() const { return fd_; }
  // Reads what the agent said; what goes to the desk because of it.
  std::string TakeOutput(std::int64_t nowMs);
  // The ring due by `nowMs`, if any.
  std::string TakeRing(std::int64_t nowMs);
  // How long until the next ring is due; -1 when no call rings.
  int MsToNextRing(std::int64_t nowMs) const;
  // Ends the agent.
  void Stop();

  // What the agent's lines make of the call (for TakeOutput, and tests).
  std::string TakeLine(std::string_view line, std::int64_t nowMs);

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string partial_;
  bool ringing_ = false;
  std::int64_t nextRingMs_ = 0;
  std::int64_t ringEndsMs_ = 0;
};
