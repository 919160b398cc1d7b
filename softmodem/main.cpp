// rdk14-softmodem: a program as the desk's modem.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "softmodem/soft_modem.h"

int main(int argc, char** argv) {
  const SoftModemConfig config = ParseSoftModemArguments({argv + 1, argv + argc});
  if (config.help) {
    std::cout << kSoftModemUsage;
    return 0;
  }
  if (config.version) {
    std::cout << "rdk14-softmodem " << RINGDECK_VERSION << "\n";
    return 0;
  }
  // Off a modem line (a terminal) nobody would see the ERROR replies.
  if (!config.error.empty() && !isatty(STDIN_FILENO)) {
    std::cerr << "rdk14-softmodem: " << config.error << "\n" << kSoftModemUsage;
    return 2;
  }
  return SoftModem(config).Run(STDIN_FILENO, STDOUT_FILENO);
}
