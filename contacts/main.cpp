// rdk14-contacts: vCard and CSV import and export for the desk's directory.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "contacts/contacts_command.h"

namespace {
// A write past the file-size limit (ulimit -f) then fails with EFBIG and
// is reported as any failed write is, the old file left whole and the
// temporary file removed, instead of the signal ending the program midway.
void OnFileSizeLimit(int) {}
}  // namespace

int main(int argc, char** argv) {
  struct sigaction fileSize {};
  fileSize.sa_handler = OnFileSizeLimit;
  sigemptyset(&fileSize.sa_mask);
  sigaction(SIGXFSZ, &fileSize, nullptr);
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunContacts(args, std::cin, std::cout, std::cerr);
}
