// rdk14-contacts: imports vCard and CSV files into the PHONELIS of a folder
// and exports it to them, with the desk's own loading and saving.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs the command line `args` (without the program name). The summary and
// every error go to `err`. Returns 0 when done, 1 when nothing was written
// because of an error, 2 for a bad command line (the usage goes to `err`),
// 3 when the directory filled up: what fitted was imported (or, with
// --dry-run, would be), and the summary lists the entries left out.
int RunContacts(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err);
