// rdk14-contacts: vCard and CSV import and export for the desk's directory.
#include <iostream>
#include <string>
#include <vector>

#include "contacts/contacts_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunContacts(args, std::cin, std::cout, std::cerr);
}
