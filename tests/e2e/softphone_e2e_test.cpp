// A real SIP call on 127.0.0.1: the desk dials through rdk14-softmodem,
// whose dial command is a baresip agent; a second agent answers by itself.
// F10 writes the call's log line, and the key that hangs the modem up makes
// the softmodem end the calling agent, which says goodbye to the other. Skipped where baresip is
// not installed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_harness.h"
#include "softmodem/recorder.h"

extern char** environ;

namespace {

bool OnPath(const std::string& program) {
  int status = 0;
  e2e::Run({"sh", "-c", "command -v \"$0\" >/dev/null", program}, &status);
  return status == 0;
}

bool Bindable(int type, int port) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return free;
}

// A SIP port for an agent: baresip listens on it (UDP and TCP) and on the
// next one (TLS).
int FreeSipPort(int from) {
  for (int port = from; port < 65000; port += 2) {
    if (Bindable(SOCK_DGRAM, port) && Bindable(SOCK_STREAM, port) &&
        Bindable(SOCK_STREAM, port + 1))
      return port;
  }
  throw std::runtime_error("no free port");
}

// Where a test process starts looking: ten ports of its own, so that the
// tests of this file running side by side (each a process, the pids often
// next to each other) do not find the same port free before either binds it.
int FirstSipPort() {
  return 20000 + static_cast<int>(getpid() % 2000) * 10;
}

// A baresip agent's folder: no sound card (a tone as the microphone, no
// loudspeaker), Opus, which that tone needs, and one account.
std::string AgentFolder(int port, const std::string& account) {
  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/config",
                 "poll_method epoll\nsip_listen 127.0.0.1:" + std::to_string(port) +
                     "\n"
                     "audio_source ausine,440\n"
                     "module_path /usr/lib/baresip/modules\n"
                     "module opus.so\nmodule ausine.so\n"
                     "module_tmp account.so\nmodule_app menu.so\n");
  e2e::WriteFile(dir + "/accounts", account + "\n");
  return dir;
}

// The answering agent, its output kept in a file.
class Agent {
 public:
  explicit Agent(const std::string& dir, const std::vector<std::string>& more = {})
      : log(dir + "/log") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> argv = {"baresip", "-f", dir, "-t", "60"};
    argv.insert(argv.end(), more.begin(), more.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, "baresip", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start baresip");
  }
  ~Agent() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // Waits until the agent has written `text`; false on timeout.
  bool WaitFor(const std::string& text, double seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (e2e::ReadFile(log).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  const std::string log;

 private:
  pid_t pid_ = -1;
};

TEST(SoftphoneE2E, ARealSipCallDialledFromTheDeskLoggedWithF10AndHungUp) {
  if (!OnPath("baresip"))
    GTEST_SKIP() << "baresip is not installed (Debian: apt-get install baresip)";
  const int calleePort = FreeSipPort(FirstSipPort());
  const int callerPort = FreeSipPort(calleePort + 2);
  // The callee's account is the number the desk dials, and answers at once.
  Agent callee(AgentFolder(calleePort, "<sip:5551234@127.0.0.1:" + std::to_string(calleePort) +
                                           ">;regint=0;answermode=auto"));
  ASSERT_TRUE(callee.WaitFor("baresip is ready", 10)) << e2e::ReadFile(callee.log);
  const std::string caller =
      AgentFolder(callerPort, "<sip:desk@127.0.0.1:" + std::to_string(callerPort) + ">;regint=0");

  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("SIP Friend", "555-1234")}));
  e2e::Options options = e2e::InFolder(dir, {});
  const std::string dial = "baresip -f " + caller +
                           " -e \"/dial sip:{number}@127.0.0.1:" + std::to_string(calleePort) +
                           "\"";
  options.env["RINGDECK_COM2"] =
      std::string("|") + SOFTMODEM_PATH + " --dial " + recorder::ShellQuoted(dial);
  e2e::Terminal t(options);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  ASSERT_TRUE(t.WaitFor("SIP Friend", 10)) << t.Screen();

  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Ready to Dial: SIP Friend", 5)) << t.Screen();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Now Dialing: SIP Friend", 5)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("Modem Says: OK", 5)) << t.Screen();
  ASSERT_TRUE(callee.WaitFor("Call established: sip:desk@127.0.0.1", 8))
      << e2e::ReadFile(callee.log);

  // The call holds while the call screen times it, F10 included, until the
  // modem is hung up.
  EXPECT_TRUE(t.WaitFor("Elapsed: 00:00:0[2-9]", 5)) << t.Screen();
  const std::string closed =
      "sip:desk@127.0.0.1:" + std::to_string(callerPort) + ": session closed";
  t.Keys({"F10"});
  // The call screen's clock changes every second, so the screen never
  // settles: give the key a moment instead.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string log = t.File("DIALLOG.LOG");
  ASSERT_EQ(log.size(), 161u + 81u) << log;
  EXPECT_EQ(log.substr(161, 10), "SIP Friend");
  EXPECT_EQ(e2e::ReadFile(callee.log).find(closed), std::string::npos) << e2e::ReadFile(callee.log);
  t.Keys({"Space"});
  EXPECT_TRUE(callee.WaitFor(closed, 5)) << e2e::ReadFile(callee.log);

  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

TEST(SoftphoneE2E, ACallToTheDesksAgentShowsTheCallerFromTheDirectory) {
  if (!OnPath("baresip"))
    GTEST_SKIP() << "baresip is not installed (Debian: apt-get install baresip)";
  const int deskPort = FreeSipPort(FirstSipPort());
  const int callerPort = FreeSipPort(deskPort + 2);
  // The desk's agent runs inside the softmodem while the caller-ID watch
  // keeps the line; it answers nothing by itself.
  const std::string deskAgent =
      AgentFolder(deskPort, "<sip:desk@127.0.0.1:" + std::to_string(deskPort) + ">;regint=0");
  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("Doe John", "555-0101")}));
  e2e::Options options = e2e::InFolder(dir, {});
  options.env["RINGDECK_COM2"] = std::string("|") + SOFTMODEM_PATH + " --dial 'true {number}'" +
                                 " --incoming " + recorder::ShellQuoted("baresip -f " + deskAgent);
  options.env["RINGDECK_CALLER_ID"] = "1";
  e2e::Terminal t(options);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  // The watch has the line once the set-up is over, and the agent with it.
  bool ready = false;
  for (int i = 0; i < 150 && !ready; ++i) {
    ready = Bindable(SOCK_DGRAM, deskPort) == false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(ready) << "the desk's agent does not listen";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  Agent caller(AgentFolder(callerPort, "\"Doe John\" <sip:5550101@127.0.0.1:" +
                                           std::to_string(callerPort) + ">;regint=0"),
               {"-e", "/dial sip:desk@127.0.0.1:" + std::to_string(deskPort)});
  EXPECT_TRUE(t.WaitFor("Call: Doe John", 15)) << t.Screen() << e2e::ReadFile(caller.log);
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

}  // namespace
