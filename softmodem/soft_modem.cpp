#include "softmodem/soft_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <optional>

#include "softmodem/command_words.h"
#include "softmodem/hayes_commands.h"

const char* const kSoftModemUsage =
    "Usage: rdk14-softmodem --dial COMMAND [--hangup COMMAND] [--incoming COMMAND]\n"
    "Stands as the modem on the desk's line, e.g. RINGDECK_COM2='|rdk14-softmodem ...'.\n"
    "It answers the desk's AT commands with OK; each dial runs COMMAND with {number}\n"
    "replaced by the number dialled (its digits, + * and #), and the hang-up (ATH,\n"
    "the line's hang-up, the line closing) ends a dial command still running and\n"
    "runs the --hangup command, which may hold {number} too. The commands are cut\n"
    "into words as a shell quotes them and run without a shell.\n"
    "The --incoming command (a baresip that listens for calls) runs while the desk\n"
    "has the line; the calls it tells of ring on the line as a modem with caller ID\n"
    "rings: RING, DATE, TIME, NMBR and NAME.\n"
    "  rdk14-softmodem --dial 'xdg-open tel:{number}'\n"
    "A wrong command line is answered ERROR and its reason on every command.\n";

namespace {
// Characters past this limit are dropped and the line is answered ERROR, so that a dial string cut
// short is never dialled.
constexpr std::size_t kLineLimit = 255;

// Signals reach the loop through a pipe, so that they are handled between
// two steps and never inside one.
int wakeFds[2] = {-1, -1};

// Does only what is allowed inside a handler: one write. errno is put back because the interrupted
// code may be about to read it.
void OnSignal(int signalNumber) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  ssize_t ignored = write(wakeFds[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

bool CatchSignals() {
  // Close-on-exec keeps the pipe out of the commands started; non-blocking keeps the handler from
  // hanging on a full pipe.
  if (pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGHUP, SIGTERM, SIGINT, SIGCHLD})
    if (sigaction(s, &action, nullptr) != 0) return false;
  // Writing to a line that has closed then fails with an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

// The child's side of a start: a session of its own, so that the line's
// hang-up does not reach it, and no line to scribble on.
[[noreturn]] void ExecInChild(const std::vector<std::string>& words, int errorFd) {
  // The new session also makes the child the leader of a process group with its own id, which
  // EndCall relies on to signal the whole group.
  setsid();
  // An ignored signal stays ignored across exec, so SIGPIPE in particular must be set back for the
  // command.
  for (int s : {SIGHUP, SIGTERM, SIGINT, SIGCHLD, SIGPIPE}) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int nullFd = open("/dev/null", O_RDWR);
  if (nullFd >= 0) {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(nullFd, fd);
    if (nullFd > STDERR_FILENO) close(nullFd);
  }
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only when execvp failed, since a successful one does not return.
  const int error = errno;
  ssize_t ignored = write(errorFd, &error, sizeof error);
  (void)ignored;
  // Leaves without the exit handlers and stream flushing that belong to the parent.
  _exit(127);
}

// Starts `words` and answers its process id, or -1 with the reason in
// `error`. A close-on-exec pipe tells whether the program could be run.
pid_t Start(const std::vector<std::string>& words, std::string& error) {
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    error = "cannot start " + words[0];
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) ExecInChild(words, errorPipe[1]);
  // The parent's copy of the write end has to go first, or the read below would never see the end
  // of the pipe.
  close(errorPipe[1]);
  int childError = 0;
  ssize_t got = -1;
  if (pid > 0) {
    do {
      got = read(errorPipe[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
  }
  close(errorPipe[0]);
  // A successful exec closes the pipe unwritten and the read gives 0; a failed one sends its
  // errno, so more than 0 bytes arrive. The failed child is reaped here, as its id is not passed
  // on.
  if (pid < 0 || got != 0) {
    if (pid > 0) waitpid(pid, nullptr, 0);
    error = "cannot run " + words[0];
    return -1;
  }
  return pid;
}

std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string ProgramName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The reason a command line is wrong, or "".
std::string CheckWords(const std::string& option, const CommandWords& command) {
  if (!command.error.empty()) return option + ": " + command.error;
  return {};
}
}  // namespace

SoftModemConfig ParseSoftModemArguments(const std::vector<std::string>& args) {
  SoftModemConfig config;
  std::optional<std::string> dialText, hangUpText, incomingText;
  auto fail = [&config](const std::string& reason) {
    if (config.error.empty()) config.error = reason;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      config.help = true;
    } else if (arg == "--version") {
      config.version = true;
    } else if (arg == "--dial" || arg == "--hangup") {
      if (i + 1 == args.size()) {
        fail(arg + ": no command");
        break;
      }
      (arg == "--dial" ? dialText : hangUpText) = args[++i];
    } else if (arg == "--incoming") {
      if (i + 1 == args.size()) {
        fail(arg + ": no command");
        break;
      }
      incomingText = args[++i];
    } else if (arg.rfind("--incoming=", 0) == 0) {
      incomingText = arg.substr(11);
    } else if (arg.rfind("--dial=", 0) == 0) {
      dialText = arg.substr(7);
    } else if (arg.rfind("--hangup=", 0) == 0) {
      hangUpText = arg.substr(9);
    } else {
      fail("unknown option " + arg);
    }
  }
  if (!dialText) {
    fail("--dial missing");
  } else {
    const CommandWords dial = SplitCommand(*dialText);
    fail(CheckWords("--dial", dial));
    if (dial.error.empty() && !TakesNumber(dial.words)) fail("--dial: no {number}");
    config.dial = dial.words;
  }
  if (hangUpText) {
    const CommandWords hangUp = SplitCommand(*hangUpText);
    fail(CheckWords("--hangup", hangUp));
    config.hangUp = hangUp.words;
  }
  if (incomingText) {
    const CommandWords incoming = SplitCommand(*incomingText);
    fail(CheckWords("--incoming", incoming));
    config.incoming = incoming.words;
  }
  return config;
}

int SoftModem::Run(int in, int out) {
  out_ = out;
  if (!CatchSignals()) return 1;
  // An agent that cannot run is told on every command line, as a wrong
  // command line is.
  if (!config_.incoming.empty() && config_.error.empty())
    incoming_.Start(config_.incoming, config_.error);
  while (Serve(in)) {
  }
  incoming_.Stop();
  EndCall();
  FinishEnding();
  return config_.error.empty() ? 0 : 2;
}

bool SoftModem::Serve(int in) {
  // Wake for the next ring of an incoming call or the next kill of a dial
  // command that would not end, whichever comes first (-1: neither).
  const int ring = incoming_.MsToNextRing(MonotonicMs()), kill = KillOverdue();
  const int wait = ring < 0 ? kill : kill < 0 ? ring : std::min(ring, kill);
  pollfd fds[3] = {{in, POLLIN, 0}, {wakeFds[0], POLLIN, 0}, {incoming_.Descriptor(), POLLIN, 0}};
  if (poll(fds, 3, wait) < 0) return errno == EINTR;
  if ((fds[1].revents & POLLIN) && !TakeSignals()) return false;
  if (fds[2].revents) Send(incoming_.TakeOutput(MonotonicMs()));
  Send(incoming_.TakeRing(MonotonicMs()));
  if (!fds[0].revents) return true;
  char bytes[256];
  const ssize_t n = read(in, bytes, sizeof bytes);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  for (ssize_t i = 0; i < n; ++i) TakeByte(bytes[i]);
  return n > 0;  // nothing to read: the line has closed
}

bool SoftModem::TakeSignals() {
  unsigned char signals[64];
  const ssize_t n = read(wakeFds[0], signals, sizeof signals);
  for (ssize_t i = 0; i < n; ++i) {
    if (signals[i] == SIGCHLD)
      ReapChildren();
    else if (signals[i] == SIGHUP)
      EndCall();  // the line's hang-up: the modem goes on-hook
    else
      return false;  // SIGTERM or SIGINT
  }
  return true;
}

// Line feeds are dropped, so a line ended by CR LF runs once. lineTooLong_ is cleared only after
// RunLine has looked at it.
void SoftModem::TakeByte(char c) {
  if (c == '\r') {
    const std::string line = line_;
    RunLine(line);
    line_.clear();
    lineTooLong_ = false;
  } else if (c == '\b' || c == 127) {
    if (!line_.empty()) line_.pop_back();
  } else if (c != '\n') {
    if (line_.size() < kLineLimit)
      line_ += c;
    else
      lineTooLong_ = true;
  }
}

void SoftModem::RunLine(const std::string& line) {
  const ModemRequest request = ParseCommandLine(line);
  // A modem takes nothing that does not begin with AT, an empty line included.
  if (!request.isCommand) return;
  if (!config_.error.empty()) return Reply("ERROR " + config_.error);
  if (lineTooLong_) return Reply("ERROR");
  bool ok = true;
  // The hang-up comes before the dial, so ATH0DT5 ends the old call and then dials 5. Dial gives
  // the reply in that case.
  if (request.hangUp) ok = EndCall();
  if (request.dialString) return Dial(*request.dialString);
  Reply(ok ? "OK" : "ERROR " + startError_);
}

void SoftModem::Dial(const std::string& dialString) {
  const std::string number = DialledNumber(dialString);
  if (number.empty()) return Reply("ERROR no number to dial");
  // Comes after the check for an empty number, so a dial string without one leaves the present
  // call alone.
  EndCall();
  std::string error;
  const pid_t pid = Start(WithNumber(config_.dial, number), error);
  if (pid < 0) return Reply("ERROR " + error);
  // The call is recorded only once its command has started; after a failed start there is nothing
  // to hang up.
  inCall_ = true;
  number_ = number;
  dialPid_ = pid;
  Reply("OK");
}

bool SoftModem::EndCall() {
  if (!inCall_) return true;
  inCall_ = false;
  // A dial command that ignores SIGTERM (or leaves children that do) would
  // hold the call, and outlive the desk: its group is killed after a wait.
  if (dialPid_ > 0 && kill(-dialPid_, SIGTERM) == 0)
    ending_.push_back({dialPid_, std::chrono::steady_clock::now() + kDialEndWait});
  dialPid_ = -1;
  if (config_.hangUp.empty()) return true;
  return Start(WithNumber(config_.hangUp, number_), startError_) > 0;
}

int SoftModem::KillOverdue() {
  const auto now = std::chrono::steady_clock::now();
  int next = -1;
  for (auto e = ending_.begin(); e != ending_.end();) {
    // kill(-group, 0) finds the group while any process of it is left, and
    // only then: its number is not given to another group meanwhile.
    if (kill(-e->group, 0) != 0) {
      e = ending_.erase(e);
    } else if (now >= e->killAt) {
      kill(-e->group, SIGKILL);
      e = ending_.erase(e);
    } else {
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(e->killAt - now).count();
      next = next < 0 ? static_cast<int>(ms) : std::min(next, static_cast<int>(ms));
      ++e;
    }
  }
  return next;
}

void SoftModem::FinishEnding() {
  for (int wait; (wait = KillOverdue()) >= 0;) {
    // The dial command is this program's child: collected, it leaves its group.
    ReapChildren();
    usleep(static_cast<useconds_t>(std::min(wait, 10)) * 1000);
  }
}

void SoftModem::ReapChildren() {
  int status = 0;
  // Loops because several children ending close together may raise a single SIGCHLD. Hang-up
  // commands and dial commands already ended are reaped here without a reply.
  for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
    if (pid != dialPid_) continue;
    // A reaped id can be given to another process, so it must not be signalled later; inCall_
    // stays set.
    dialPid_ = -1;
    // A dial command that fails says so on the reply line.
    const std::string name = ProgramName(config_.dial[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      Reply("ERROR " + name + " exit " + std::to_string(WEXITSTATUS(status)));
    else if (WIFSIGNALED(status))
      Reply("ERROR " + name + " signal " + std::to_string(WTERMSIG(status)));
  }
}

void SoftModem::Send(const std::string& bytes) {
  if (bytes.empty()) return;
  ssize_t ignored = write(out_, bytes.data(), bytes.size());
  (void)ignored;
}

void SoftModem::Reply(const std::string& text) {
  const std::string framed = "\r\n" + text + "\r\n";
  ssize_t ignored = write(out_, framed.data(), framed.size());
  (void)ignored;
}
