// The command line of rdk14-contacts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "contacts/formats.h"

struct ContactsOptions {
  enum class Command { kImport, kExport, kSync, kHelp, kVersion } command = Command::kHelp;
  std::vector<std::string> files;  // "-" is standard input or output
  std::string folder = ".";
  std::optional<std::string> vdir;         // from --vdir: cards in, out or both ways
  const ContactsFormat* format = nullptr;  // from --format; else from each file's extension
  std::optional<std::string> charset;      // from --charset: every input file's, by iconv's name
  bool dryRun = false;
  bool quiet = false;  // from --quiet: a summary only when there is news
};

extern const char* const kContactsUsage;

// The options of `args` (without the program name); nothing, with the
// reason in `error`, for a command line that cannot be carried out.
std::optional<ContactsOptions> ParseContactsCommandLine(const std::vector<std::string>& args,
                                                        std::string& error);

// The format of `file`: --format when given, else its extension, in any
// case (for export, only a format that is written); none when neither tells.
const ContactsFormat* FormatOf(const std::string& file, const ContactsOptions& options);
