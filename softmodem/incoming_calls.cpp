/*
 * Runs a separate program, reads its output through a pipe and turns the lines about a call into
 * caller ID text and timed rings. Bytes gather in partial_ until a line end, then pass through
 * TakeLine and ReadAgentLine, and an incoming call becomes a CallerIdReport. The ring state set
 * there drives TakeRing and MsToNextRing, so a caller can sleep until the next ring is due. Both
 * compare plain millisecond values, so nowMs must come from the same clock throughout. Start comes
 * first; Stop also runs from the destructor.
 */
#include "softmodem/incoming_calls.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

extern char** environ;

namespace {
constexpr std::size_t kLongestName = 32;
constexpr std::size_t kLongestNumber = 32;
constexpr std::size_t kLongestAgentLine = 1024;
constexpr std::string_view kIncoming = "Incoming call from: ";
// What the agent says when a call rings no more: answered here or
// elsewhere, or ended by either side.
constexpr std::string_view kOverWords[] = {"Call established", "session closed", "call closed",
                                           "Call terminated"};

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What the desk is told must be a line of its own: printable ASCII only.
std::string Printable(std::string_view text, std::size_t longest) {
  std::string out;
  for (char c : text) {
    if (out.size() == longest) break;
    const unsigned char u = static_cast<unsigned char>(c);
    out += u >= 0x20 && u < 0x7F ? c : '?';
  }
  return std::string(Trimmed(out));
}

// The user part of a URI (sip:USER@HOST;..., tel:NUMBER;...) as a number,
// when it is one: its digits and a leading +; empty otherwise.
std::string NumberOfUri(std::string_view uri) {
  if (!uri.empty() && uri.front() == '<') uri.remove_prefix(1);
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string_view user = uri.substr(colon + 1);
  // npos is the largest value, so min picks whichever mark comes first, or the whole text when
  // neither is there: "sip:+4930-12@host" leaves "+4930-12", which becomes "+493012".
  user = user.substr(0, std::min(user.find('@'), user.find(';')));
  std::string number;
  for (char c : user) {
    if (c >= '0' && c <= '9') {
      number += c;
    } else if (c == '+' && number.empty()) {
      number += c;
    } else if (c != '-' && c != '.' && c != '(' && c != ')' && c != ' ') {
      return {};  // a name (sip:alice@...), no number
    }
  }
  if (number == "+") return {};
  return number.substr(0, kLongestNumber);
}

std::string Two(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}
}  // namespace

AgentNews ReadAgentLine(std::string_view line) {
  const std::size_t at = line.find(kIncoming);
  if (at != std::string_view::npos) {
    std::string_view rest = line.substr(at + kIncoming.size());
    rest = Trimmed(rest.substr(0, rest.find(" - (")));
    // The URI is the last word, so a name may hold blanks: "Ann Lee sip:100@host" splits into "Ann
    // Lee" and "sip:100@host". With no blank, everything is the URI and the name stays empty.
    const std::size_t blank = rest.find_last_of(" \t");
    const std::string_view uri = blank == std::string_view::npos ? rest : rest.substr(blank + 1);
    const std::string_view name =
        blank == std::string_view::npos ? std::string_view() : rest.substr(0, blank);
    return {AgentNews::Kind::kIncoming, {NumberOfUri(uri), Printable(name, kLongestName)}};
  }
  // Tested after the incoming text, so a caller whose name holds one of these phrases still counts
  // as a new call.
  for (std::string_view over : kOverWords) {
    if (line.find(over) != std::string_view::npos) return {AgentNews::Kind::kOver, {}};
  }
  return {};
}

std::string CallerIdReport(const AgentCaller& caller, const std::tm& now) {
  // tm_mon counts from 0, hence the + 1: 5 March gives "0305".
  std::string report = "\r\nRING\r\n\r\nDATE = " + Two(now.tm_mon + 1) + Two(now.tm_mday) +
                       "\r\nTIME = " + Two(now.tm_hour) + Two(now.tm_min) + "\r\n";
  // O: the network gave no number (a caller known only by name).
  report += "NMBR = " + (caller.number.empty() ? std::string("O") : caller.number) + "\r\n";
  if (!caller.name.empty()) report += "NAME = " + caller.name + "\r\n";
  return report;
}

bool IncomingCalls::Start(const std::vector<std::string>& words, std::string& error) {
  int out[2];
  if (words.empty() || pipe2(out, O_CLOEXEC) != 0) {
    error = "cannot start the incoming-call agent";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 lose close-on-exec, so the child keeps only these and not the pipe's
  // original ends.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own, so that the line's hang-up does not reach it, and
  // the signals as a program expects them.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  // The pointers refer into `words`, which must stay unchanged until the spawn returns.
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While this process held the write end open, read could not report the end of output when the
  // agent exits.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    // A failed spawn leaves the pid unspecified; -1 keeps Stop from signalling it.
    pid_ = -1;
    error = "cannot run " + words[0];
    return false;
  }
  fd_ = out[0];
  // TakeOutput reads until nothing is left; without O_NONBLOCK its last read would block the whole
  // loop.
  fcntl(fd_, F_SETFL, O_NONBLOCK);
  return true;
}

std::string IncomingCalls::TakeOutput(std::int64_t nowMs) {
  std::string toDesk;
  char bytes[512];
  ssize_t n;
  while ((n = read(fd_, bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      // "\r\n" ends two lines, the second empty, which ReadAgentLine takes as no news.
      if (bytes[i] == '\n' || bytes[i] == '\r') {
        toDesk += TakeLine(partial_, nowMs);
        partial_.clear();
      } else if (partial_.size() < kLongestAgentLine) {
        // Bytes past the limit are dropped until the line ends, so an endless line cannot grow the
        // buffer.
        partial_ += bytes[i];
      }
    }
  }
  // The agent has gone: it tells of no more calls.
  if (n == 0) {
    close(fd_);
    fd_ = -1;
  }
  return toDesk;
}

std::string IncomingCalls::TakeLine(std::string_view line, std::int64_t nowMs) {
  const AgentNews news = ReadAgentLine(line);
  if (news.kind == AgentNews::Kind::kOver) ringing_ = false;
  if (news.kind != AgentNews::Kind::kIncoming) return {};
  ringing_ = true;
  // The report already holds the first RING, so the next is due a full interval later. Another
  // incoming line restarts both times.
  nextRingMs_ = nowMs + kRingEveryMs;
  ringEndsMs_ = nowMs + kLongestRingMs;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CallerIdReport(news.caller, local);
}

std::string IncomingCalls::TakeRing(std::int64_t nowMs) {
  // Checked before the ring, so at exactly 90000 ms the call falls silent instead of ringing once
  // more.
  if (ringing_ && nowMs >= ringEndsMs_) ringing_ = false;
  if (!ringing_ || nowMs < nextRingMs_) return {};
  // Counted from now, not from the missed due time, so a late wake gives one ring and no burst.
  nextRingMs_ = nowMs + kRingEveryMs;
  return "\r\nRING\r\n";
}

int IncomingCalls::MsToNextRing(std::int64_t nowMs) const {
  if (!ringing_) return -1;
  // An overdue ring gives 0, since a negative result means that no call rings.
  return static_cast<int>(std::max<std::int64_t>(0, nextRingMs_ - nowMs));
}

void IncomingCalls::Stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    // The agent leads its own session, so its pid is also its group's number and the signal
    // reaches its children in that group too.
    kill(-pid_, SIGTERM);
    // Only an interrupted wait is repeated; any other failure, such as a child already collected
    // elsewhere, ends the loop.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  ringing_ = false;
}
