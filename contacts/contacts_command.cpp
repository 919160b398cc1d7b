#include "contacts/contacts_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "contacts/command_line.h"
#include "contacts/command_support.h"
#include "contacts/directory_import.h"
#include "contacts/vdir.h"
#include "contacts/vdir_command.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "stored/directory.h"
#include "text/text_conversion.h"

namespace {

namespace fs = std::filesystem;

// What an import reads, in the order given: a file (standard input read
// already, as "-" names it) or a vdir, whose cards are read whole.
struct Source {
  std::string file;  // as given
  const ContactsFormat* format = nullptr;
  bool vdir = false;
  std::optional<std::string> input;  // standard input's bytes; none when it could not be read
};

std::string Shown(const std::string& file, bool input) {
  if (file != "-") return file;
  return input ? "standard input" : "standard output";
}

bool ReadStandardInput(std::istream& in, std::string& bytes) {
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return !in.bad();
}

// The whole of `file`, or standard input's bytes (taken from `source`) for
// "-"; false with `err` told why.
bool ReadInput(Source& source, std::string& bytes, std::ostream& err) {
  if (source.file == "-") {
    if (source.input) {
      bytes = std::move(*source.input);
      return true;
    }
    err << kProgram << "cannot read standard input" << kNothingWritten << '\n';
    return false;
  }
  errno = 0;
  if (ReadWholeFile(source.file, bytes)) return true;
  // Only regular files are read (a pipe is given as "-"); that refusal sets no errno.
  err << kProgram << "cannot read " << source.file << ": "
      << (errno != 0 ? std::strerror(errno) : "not a regular file") << kNothingWritten << '\n';
  return false;
}

// The cards of a vdir as one file's contacts.
ContactsRead CardsRead(std::vector<VdirCard>& cards) {
  ContactsRead all;
  for (VdirCard& card : cards) {
    // Moves the contacts out, so `cards` must not be used for them afterwards.
    for (Contact& contact : card.read.contacts) all.contacts.push_back(std::move(contact));
    all.withoutNumber += card.read.withoutNumber;
    all.notNumbers += card.read.notNumbers;
  }
  return all;
}

// The files and the vdir to import. Standard input is read here, before the
// directory is locked: a pipe may take its time, and a desk that wants to
// change an entry meanwhile is not kept waiting for it.
std::vector<Source> SourcesOf(const ContactsOptions& options, std::istream& in) {
  std::vector<Source> sources;
  for (const std::string& file : options.files) {
    Source source{file, FormatOf(file, options), false, std::nullopt};
    if (file == "-") {
      std::string bytes;
      if (ReadStandardInput(in, bytes)) source.input = std::move(bytes);
    }
    sources.push_back(std::move(source));
  }
  // A vdir holds vCards.
  if (options.vdir) sources.push_back({*options.vdir, FormatNamed("vcard"), true, std::nullopt});
  return sources;
}

// Reads a source through, each of its contacts handed to `sink`; false with
// `err` told why when it cannot be read. The contacts are not kept.
bool ReadSource(Source& source, const ContactsOptions& options, const ContactSink& sink,
                ContactsRead& read, std::ostream& err) {
  if (source.vdir) {
    std::vector<VdirCard> cards;
    std::string error;
    if (!ReadVdir(source.file, options.charset, false, cards, error)) {
      err << kProgram << error << kNothingWritten << '\n';
      return false;
    }
    read = CardsRead(cards);
    for (Contact& contact : read.contacts) sink(contact);
    read.contacts.clear();
    return true;
  }
  std::string bytes;
  if (!ReadInput(source, bytes, err)) return false;
  // Made UTF-8 first (by --charset, or by the file's byte order mark).
  FileText text = FileTextToUtf8(std::move(bytes), options.charset);
  read = text.error.empty() ? source.format->read(text.utf8, text.converted, sink)
                            : FormatFault(text.errorLine, text.error);
  if (read.Ok()) return true;
  err << kProgram << Shown(source.file, true) << ": line " << read.errorLine << ": " << read.error
      << kNothingWritten << '\n';
  return false;
}

// The summary line of one file, then a line for each remark and for each
// entry the full directory left out.
std::string ImportSummary(const Source& source, const ImportCounts& counts, bool dryRun) {
  const char* record = source.format->record;
  const char* records = source.format->records;
  std::vector<std::string> notes;
  if (counts.withoutNumber > 0) {
    notes.push_back(Counted(counts.withoutNumber, record, records) + " without a number skipped");
  }
  if (counts.notNumbers > 0) {
    notes.push_back(Counted(counts.notNumbers, "value", "values") + " in a number's place " +
                    (counts.notNumbers == 1 ? "that is" : "that are") + " no phone number");
  }
  if (counts.cut > 0) notes.push_back(Counted(counts.cut, "text cut", "texts cut"));
  if (counts.shortened > 0) {
    notes.push_back(Counted(counts.shortened, "name shortened", "names shortened"));
  }
  if (counts.pictographs > 0) {
    notes.push_back(Counted(counts.pictographs, "name", "names") + " without " +
                    (counts.pictographs == 1 ? "its" : "their") + " emoji");
  }
  if (counts.duplicates > 0) {
    notes.push_back(Counted(counts.duplicates, "duplicate skipped", "duplicates skipped"));
  }
  if (counts.transliterated > 0) {
    notes.push_back(Counted(counts.transliterated, record, records) + " transliterated");
  }
  if (counts.unknown > 0) {
    notes.push_back(Counted(counts.unknown, record, records) + " still with \"?\"");
  }
  if (!counts.leftOut.empty()) {
    notes.push_back(Counted(static_cast<int>(counts.leftOut.size()), "number", "numbers") +
                    " left out: the directory is full (1000 entries)");
  }
  std::string text = std::string(dryRun ? "would import " : "imported ") +
                     Counted(counts.imported, "entry", "entries") + " from " +
                     Shown(source.file, true);
  for (std::size_t i = 0; i < notes.size(); ++i) text += (i == 0 ? " (" : ", ") + notes[i];
  if (!notes.empty()) text += ")";
  text += '\n';
  for (const std::string& remark : counts.remarks) text += "  " + remark + '\n';
  for (const std::string& entry : counts.leftOut) text += "  left out: " + entry + '\n';
  return text;
}

// Why the directory cannot take the import: its lock or PHONELIS itself;
// told only once every file has been read, as a fault in a file is told
// before it.
struct Refusal {
  int code = kDone;
  std::string message;
};

Refusal LockAndReadDirectory(const ContactsOptions& options, DirectoryLock& lock,
                             DirectoryTable& table) {
  std::ostringstream err;
  int code = LockDirectory(options, lock, err);
  if (code == kDone && !ReadDirectory(options, false, table, err)) code = kFailed;
  return {code, err.str()};
}

// Each file is read through once, its contacts going straight into the
// table, so that a file far bigger than the directory is never held as
// contacts: only the entries that fit and the summary's lines are kept.
// The directory is locked and read before the first file, and saved only
// when every file could be read.
int Import(const ContactsOptions& options, std::istream& in, std::ostream& err) {
  std::vector<Source> sources = SourcesOf(options, in);
  // Held from the reading of PHONELIS to its saving: no other writer (a
  // desk changing an entry) saves over the new entries meanwhile.
  DirectoryLock lock;
  auto table = std::make_unique<DirectoryTable>();
  const Refusal refusal = LockAndReadDirectory(options, lock, *table);
  std::vector<std::string> summaries;
  int imported = 0;
  bool full = false;
  for (Source& source : sources) {
    std::optional<ContactsImport> import;
    if (refusal.code == kDone) import.emplace(*table);
    ContactsRead read;
    // A directory that cannot take the contacts still has each file read
    // through, for its faults.
    const ContactSink sink = [&](Contact& contact) {
      if (import) import->Add(contact);
    };
    if (!ReadSource(source, options, sink, read, err)) return kFailed;
    if (!import) continue;
    ImportCounts counts = import->Finish(read);
    imported += counts.imported;
    full = full || !counts.leftOut.empty();
    bool news = counts.imported > 0 || counts.withoutNumber > 0 || counts.notNumbers > 0 ||
                !counts.remarks.empty() || !counts.leftOut.empty();
    if (news || !options.quiet) summaries.push_back(ImportSummary(source, counts, options.dryRun));
  }
  if (lock.Held()) {
    if (!options.dryRun) RemoveLeftoverTemporaries(DirectoryFilePath(options.folder));
    RemoveVdirCommandLeftovers(options);
  }
  if (refusal.code != kDone) {
    err << refusal.message;
    return refusal.code;
  }
  if (imported > 0 && !options.dryRun) {
    if (FileResult saved = SaveDirectoryFile(options.folder, *table); !saved) {
      err << kProgram << "cannot write the directory " << saved.file.string() << ": " << saved.error
          << " (the old file is left whole)" << kNothingWritten << '\n';
      return kFailed;
    }
  }
  for (const std::string& summary : summaries) err << summary;
  return full ? kDirectoryFull : kDone;
}

// Writing over PHONELIS itself ("export PHONELIS --format csv") would lose
// the directory being exported.
bool IsDirectoryFile(const ContactsOptions& options, const std::string& file) {
  std::error_code ec;
  // Compares the files themselves, not their names, so another spelling of the path or a link is
  // recognised too. With `ec` given, a target that does not exist yet yields false and no
  // exception.
  return fs::equivalent(file, DirectoryPath(options), ec);
}

FileResult WriteOut(std::ostream& out, const std::string& bytes) {
  errno = 0;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush belongs to the test: buffered bytes may fail only when they are really written, for
  // example on a full disk.
  if (out.flush()) return {};
  // A stream can fail without setting errno; EIO then stands in, so that the message does not give
  // "Success" as its reason.
  return {false, "-", std::strerror(errno != 0 ? errno : EIO)};
}

int Export(const ContactsOptions& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.files.front();
  auto table = std::make_unique<DirectoryTable>();
  if (!ReadDirectory(options, true, *table, err)) return kFailed;
  std::vector<ExportedEntry> entries = ExportEntries(*table);
  std::string bytes = FormatOf(file, options)->write(entries);
  if (file != "-" && IsDirectoryFile(options, file)) {
    err << kProgram << file << " is the directory itself" << kNothingWritten << '\n';
    return kFailed;
  }
  if (!options.dryRun) {
    FileResult written =
        file == "-" ? WriteOut(out, bytes) : WriteFileAtomically(file, bytes, NewFileMode::kUmask);
    if (!written) {
      err << kProgram << "cannot write " << Shown(file, false) << ": " << written.error
          << kNothingWritten << '\n';
      return kFailed;
    }
  }
  if (options.quiet) return kDone;  // a file written whole says nothing new
  err << (options.dryRun ? "would export " : "exported ")
      << Counted(static_cast<int>(entries.size()), "entry", "entries") << " to "
      << Shown(file, false) << '\n';
  return kDone;
}

}  // namespace

// Returns the program's exit status. Usage asked for with --help goes to `out` with status 0;
// after a bad command line it follows the error on `err`.
int RunContacts(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
  std::string error;
  std::optional<ContactsOptions> options = ParseContactsCommandLine(args, error);
  if (!options) {
    err << kProgram << error << "\n" << kContactsUsage;
    return kBadCommandLine;
  }
  switch (options->command) {
    case ContactsOptions::Command::kHelp:
      out << kContactsUsage;
      return kDone;
    case ContactsOptions::Command::kVersion:
      out << "rdk14-contacts " << RINGDECK_VERSION << '\n';
      return kDone;
    case ContactsOptions::Command::kImport:
      return Import(*options, in, err);
    case ContactsOptions::Command::kExport:
      return options->vdir ? ExportVdir(*options, err) : Export(*options, out, err);
    case ContactsOptions::Command::kSync:
      return SyncVdir(*options, err);
  }
  return kBadCommandLine;
}
