#include "platform/linux/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace terminal_restore {

namespace {
// The terminal as it was before the program started.
termios rememberedModes;
bool haveRememberedModes = false;

// Kept in a plain buffer, so a signal handler can send it without building
// anything.
char leaveBytes[512];
std::size_t leaveLength = 0;
int leaveFd = -1;

void* exitOwner = nullptr;
void (*exitStop)(void*) = nullptr;
bool exitHookInstalled = false;

void AtExit() {
  if (exitOwner != nullptr) exitStop(exitOwner);
}
}  // namespace

void RememberModes() {
  haveRememberedModes = tcgetattr(STDIN_FILENO, &rememberedModes) == 0;
}

void SetLeaveSequence(const std::string& bytes, int fd) {
  // Cleared first: a handler running meanwhile sends nothing half-written.
  leaveLength = 0;
  const std::size_t length = std::min(bytes.size(), sizeof leaveBytes);
  std::memcpy(leaveBytes, bytes.data(), length);
  leaveFd = fd;
  leaveLength = length;
}

void RestoreNow() {
  if (haveRememberedModes) tcsetattr(STDIN_FILENO, TCSANOW, &rememberedModes);
  if (leaveLength == 0 || leaveFd < 0) return;
  ssize_t ignored = write(leaveFd, leaveBytes, leaveLength);
  (void)ignored;
}

void StopAtExit(void* owner, void (*stop)(void*)) {
  exitOwner = owner;
  exitStop = stop;
  if (!exitHookInstalled) exitHookInstalled = std::atexit(AtExit) == 0;
}

void Release(void* owner) {
  if (exitOwner == owner) exitOwner = nullptr;
}

}  // namespace terminal_restore
