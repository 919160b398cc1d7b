// The D key: the command interpreter with the terminal handed over.
#include <filesystem>
#include <system_error>

#include "accessories/screens.h"
#include "desk/desk.h"

Next CommandShell(Desk& desk) {
  std::error_code ec;
  const std::filesystem::path remembered = std::filesystem::current_path(ec);
  desk.services.console.Suspend("            Type EXIT And Press Enter To Return To Ringdeck!");
  desk.services.interpreter.RunShell();
  // PHONELIS and the other files must be found where they were, whatever
  // folder the user left the shell in.
  if (!remembered.empty()) std::filesystem::current_path(remembered, ec);
  desk.services.console.Resume();
  desk.wm.WRefresh();
  return Next::CommandLoop();
}
