/*
 * Keeps what gives the terminal back in static storage, so restoring allocates nothing. Between
 * Hold and Release, RestoreNow sends the held leave bytes and modes; outside that span it falls
 * back to the modes RememberModes read, if that succeeded. Separately, an exit hook stops the last
 * registered owner.
 */
#include "platform/linux/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace terminal_restore {

namespace {
// Kept in plain variables, so a signal handler can use them as they are.
termios rememberedModes;
bool haveRememberedModes = false;

volatile bool holding = false;
int heldIn = -1, heldOut = -1;
termios foundModes;
char leaveBytes[512];
std::size_t leaveLength = 0;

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

void Hold(int inFd, int outFd, const termios& found, const std::string& leave) {
  // Not held while it changes: a handler meanwhile finds nothing half-written.
  holding = false;
  heldIn = inFd, heldOut = outFd;
  foundModes = found;
  // A longer sequence is cut to the buffer: of 600 bytes the first 512 are kept.
  leaveLength = std::min(leave.size(), sizeof leaveBytes);
  std::memcpy(leaveBytes, leave.data(), leaveLength);
  holding = true;
}

void Release() {
  holding = false;
}

void RestoreNow() {
  if (!holding) {
    if (haveRememberedModes) tcsetattr(STDIN_FILENO, TCSANOW, &rememberedModes);
    return;
  }
  ssize_t ignored = write(heldOut, leaveBytes, leaveLength);
  (void)ignored;
  // TCSADRAIN lets the leave bytes written above go out before the modes change.
  tcsetattr(heldIn, TCSADRAIN, &foundModes);
}

void StopAtExit(void* owner, void (*stop)(void*)) {
  exitOwner = owner;
  exitStop = stop;
  // A failed atexit leaves the flag false, so the next call tries again.
  if (!exitHookInstalled) exitHookInstalled = std::atexit(AtExit) == 0;
}

void NoStopAtExit(void* owner) {
  // An owner already replaced by another must not cancel its successor's stop.
  if (exitOwner == owner) exitOwner = nullptr;
}

}  // namespace terminal_restore
