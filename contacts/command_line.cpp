/*
 * Turns the argument list into one checked ContactsOptions, or nothing and a reason in `error`.
 * The parser walks the arguments once, handing each option to TakeOption, which may also use up
 * the argument after it; the first plain argument becomes the command and the later ones files.
 * What depends on several arguments together is left to CheckFiles, after the walk, since options
 * may stand before or after the command. CheckFiles also asks FormatOf about each file, so an
 * import or export that gets through has a format for every file.
 */
#include "contacts/command_line.h"

#include <algorithm>
#include <filesystem>

#include "codes/ascii_case.h"
#include "text/text_conversion.h"

// RunContacts prints it to its output for --help and after the reason for a bad command line. Its
// synopsis has to agree with what CheckFiles accepts.
const char* const kContactsUsage =
    "usage: rdk14-contacts [--dir FOLDER] [--format vcard|csv] [--charset NAME] [--dry-run]\n"
    "                      [--quiet] import FILE... | import --vdir VDIR\n"
    "       rdk14-contacts [--dir FOLDER] [--format vcard|csv] [--dry-run] [--quiet] export FILE\n"
    "       rdk14-contacts [--dir FOLDER] [--dry-run] [--quiet]\n"
    "                      export --vdir VDIR | sync --vdir VDIR\n"
    "       rdk14-contacts --help | --version\n"
    "\n"
    "import  adds the contacts of each vCard (.vcf, .vcard) or CSV (.csv; tab-\n"
    "        separated .txt, .tsv) FILE, or of every card in VDIR, to the directory\n"
    "        PHONELIS, after its entries\n"
    "export  writes the directory to FILE, in the format of its extension, or to\n"
    "        VDIR as one card file to a person\n"
    "sync    merges the cards of VDIR into the directory and the directory into\n"
    "        VDIR; what was synced last is kept in VDIRSYNC.DAT beside PHONELIS\n"
    "\n"
    "  --dir FOLDER     the folder of PHONELIS (default: the current folder)\n"
    "  --vdir VDIR      a folder of one vCard file to a contact, as vdirsyncer keeps it\n"
    "  --format F       vcard or csv, for every FILE (needed for - and other names)\n"
    "  --charset NAME   the charset of every FILE imported, as iconv names it\n"
    "                   (e.g. WINDOWS-1252); without it, UTF-8 or UTF-16 by its mark\n"
    "  --dry-run        say what would be done, write nothing\n"
    "  --quiet          say nothing when nothing changed and nothing was left out\n"
    "                   (errors are always told): for a timer, whose mail is news\n"
    "  -                as FILE: standard input for import, standard output for export\n"
    "\n"
    "exit status: 0 done, 1 nothing written because of an error, 2 a bad command line,\n"
    "3 the directory is full: what fitted was imported, the rest is listed,\n"
    "4 synced, but the cards that cannot be read were left as they are (listed)\n";

namespace {

std::optional<ContactsOptions::Command> CommandNamed(const std::string& name) {
  if (name == "import") return ContactsOptions::Command::kImport;
  if (name == "export") return ContactsOptions::Command::kExport;
  if (name == "sync") return ContactsOptions::Command::kSync;
  return std::nullopt;
}

// An option's value, given as "--dir=X" or as the next argument.
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                 std::string& value, std::string& error) {
  const std::string& arg = args[i];
  // With the name "--dir", "--dir=/tmp" matches on its first 6 characters and gives "/tmp";
  // "--dir=" gives an empty value, not the next argument.
  if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
    value = arg.substr(name.size() + 1);
  } else if (i + 1 < args.size()) {
    // Moves the caller's index too, so that the parsing loop does not take the value for a command
    // or a file. The value is taken whatever it looks like, even with a dash at its start.
    value = args[++i];
  } else {
    error = name + " needs a value";
    return false;
  }
  return true;
}

// The "=" is part of the comparison, so a longer word such as "--directory" is not taken for
// "--dir".
bool IsOption(const std::string& arg, const std::string& name) {
  return arg == name || arg.compare(0, name.size() + 1, name + "=") == 0;
}

// Handles the option at args[i] and leaves `i` on the last argument it used. An option given twice
// keeps its later value.
bool TakeOption(const std::vector<std::string>& args, std::size_t& i, ContactsOptions& options,
                std::string& error) {
  const std::string& arg = args[i];
  std::string value;
  if (arg == "--dry-run") {
    options.dryRun = true;
  } else if (arg == "--quiet") {
    options.quiet = true;
  } else if (IsOption(arg, "--dir")) {
    if (!OptionValue(args, i, "--dir", value, error)) return false;
    if (value.empty()) {
      error = "--dir needs a folder";
      return false;
    }
    options.folder = value;
  } else if (IsOption(arg, "--vdir")) {
    if (!OptionValue(args, i, "--vdir", value, error)) return false;
    if (value.empty()) {
      error = "--vdir needs a folder";
      return false;
    }
    options.vdir = value;
  } else if (IsOption(arg, "--charset")) {
    if (!OptionValue(args, i, "--charset", value, error)) return false;
    if (value.empty()) {
      error = "--charset needs a charset name";
      return false;
    }
    // Asked here so that a misspelt charset is refused before any file is opened.
    if (!IsKnownCharset(value)) {
      error = "iconv does not know the charset \"" + value + "\" (iconv -l lists them)";
      return false;
    }
    options.charset = value;
  } else if (IsOption(arg, "--format")) {
    if (!OptionValue(args, i, "--format", value, error)) return false;
    options.format = FormatNamed(value);
    if (!options.format) {
      error = "unknown format \"" + value + "\" (" + FormatChoices("") + ")";
      return false;
    }
  } else {
    error = "unknown option " + arg;
    return false;
  }
  return true;
}

// Needs options.command already set. The checks run in order and the first that fails gives the
// message; later ones rely on earlier ones.
bool CheckFiles(const ContactsOptions& options, std::string& error) {
  using Command = ContactsOptions::Command;
  bool vdir = options.vdir.has_value();
  if (options.command == Command::kImport && options.files.empty() && !vdir) {
    error = "import needs at least one FILE, or --vdir VDIR";
    return false;
  }
  // Export later takes files.front() without looking, so exactly one file must be there when no
  // vdir is given.
  if (options.command == Command::kExport && options.files.size() != (vdir ? 0 : 1)) {
    error = vdir ? "export --vdir takes no FILE" : "export needs exactly one FILE";
    return false;
  }
  if (options.command == Command::kSync && (!vdir || !options.files.empty())) {
    error = "sync needs --vdir VDIR and no FILE";
    return false;
  }
  if (options.command != Command::kImport && options.charset) {
    error = "--charset is for import (export and sync write UTF-8)";
    return false;
  }
  // A sync has no files by this point, so --format is always refused with it; an import of both
  // files and a vdir may have it, for the files.
  if (options.format && options.files.empty()) {
    error = "--format is for FILEs (a vdir holds vCards)";
    return false;
  }
  // Only an import can have several files here, and standard input can be read through only once.
  if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
    error = "- can be given only once";
    return false;
  }
  for (const std::string& file : options.files) {
    if (!FormatOf(file, options)) {
      error = "cannot tell the format of " + file + ": give " + FormatChoices("--format ");
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<ContactsOptions> ParseContactsCommandLine(const std::vector<std::string>& args,
                                                        std::string& error) {
  ContactsOptions options;
  // Kept apart from options.command, whose default is kHelp and could not show that no command was
  // given.
  std::optional<ContactsOptions::Command> command;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Returns at once, so nothing after it is checked; a fault in an earlier argument is still
    // told instead.
    if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      options.command = ContactsOptions::Command::kHelp;
      return options;
    }
    if (!optionsEnded && arg == "--version") {
      options.command = ContactsOptions::Command::kVersion;
      return options;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (!TakeOption(args, i, options, error)) return std::nullopt;
    } else if (!command) {
      command = CommandNamed(arg);
      if (!command) {
        error = "unknown command \"" + arg + "\" (import, export or sync)";
        return std::nullopt;
      }
    } else {
      options.files.push_back(arg);
    }
  }
  if (!command) {
    error = "no command given (import, export or sync)";
    return std::nullopt;
  }
  // Must come before CheckFiles, whose rules, and FormatOf's choice between reading and writing,
  // go by the command.
  options.command = *command;
  if (!CheckFiles(options, error)) return std::nullopt;
  return options;
}

const ContactsFormat* FormatOf(const std::string& file, const ContactsOptions& options) {
  const bool writing = options.command != ContactsOptions::Command::kImport;
  // --format wins over the extension, but a format without a writer gives null unless the command
  // is import.
  if (options.format) return writing && !options.format->write ? nullptr : options.format;
  if (file == "-") return nullptr;
  // "Friends.VCF" is looked up as ".vcf".
  return FormatOfExtension(AsciiLower(std::filesystem::path(file).extension().string()), writing);
}
