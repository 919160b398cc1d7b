#include "contacts/contacts_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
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

struct Source {
  std::string file;  // as given
  const ContactsFormat* format;
  ContactsRead read;
};

std::string Shown(const std::string& file, bool input) {
  if (file != "-") return file;
  return input ? "standard input" : "standard output";
}

// The whole of `file`, or standard input for "-"; false with `err` told why.
bool ReadInput(const std::string& file, std::istream& in, std::string& bytes, std::ostream& err) {
  if (file == "-") {
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    if (!in.bad()) return true;
    err << kProgram << "cannot read standard input" << kNothingWritten << '\n';
    return false;
  }
  errno = 0;
  if (ReadWholeFile(file, bytes)) return true;
  // Only regular files are read (a pipe is given as "-"); that refusal sets no errno.
  err << kProgram << "cannot read " << file << ": "
      << (errno != 0 ? std::strerror(errno) : "not a regular file") << kNothingWritten << '\n';
  return false;
}

// The contacts of a file's bytes, made UTF-8 first (by --charset, or by
// the file's byte order mark).
ContactsRead ReadContacts(std::string&& bytes, const ContactsFormat& format,
                          const ContactsOptions& options) {
  FileText text = FileTextToUtf8(std::move(bytes), options.charset);
  if (!text.error.empty()) return FormatFault(text.errorLine, text.error);
  return format.read(text.utf8, text.converted);
}

// The cards of a vdir as one file's contacts.
ContactsRead CardsRead(std::vector<VdirCard>& cards) {
  ContactsRead all;
  for (VdirCard& card : cards) {
    for (Contact& contact : card.read.contacts) all.contacts.push_back(std::move(contact));
    all.withoutNumber += card.read.withoutNumber;
    all.notNumbers += card.read.notNumbers;
  }
  return all;
}

bool ReadSources(const ContactsOptions& options, std::istream& in, std::vector<Source>& sources,
                 std::ostream& err) {
  for (const std::string& file : options.files) {
    std::string bytes;
    if (!ReadInput(file, in, bytes, err)) return false;
    const ContactsFormat* format = FormatOf(file, options);
    ContactsRead read = ReadContacts(std::move(bytes), *format, options);
    if (!read.Ok()) {
      err << kProgram << Shown(file, true) << ": line " << read.errorLine << ": " << read.error
          << kNothingWritten << '\n';
      return false;
    }
    sources.push_back({file, format, std::move(read)});
  }
  if (options.vdir) {
    std::vector<VdirCard> cards;
    std::string error;
    if (!ReadVdir(*options.vdir, options.charset, false, cards, error)) {
      err << kProgram << error << kNothingWritten << '\n';
      return false;
    }
    // A vdir holds vCards.
    sources.push_back({*options.vdir, FormatNamed("vcard"), CardsRead(cards)});
  }
  return true;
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

int Import(const ContactsOptions& options, std::istream& in, std::ostream& err) {
  std::vector<Source> sources;
  if (!ReadSources(options, in, sources, err)) return kFailed;
  // Held from the reading of PHONELIS to its saving: no other writer (a
  // desk changing an entry) saves over the new entries meanwhile.
  DirectoryLock lock;
  if (int refused = LockDirectory(options, lock, err); refused != kDone) return refused;
  if (!options.dryRun) RemoveLeftoverTemporaries(DirectoryFilePath(options.folder));
  RemoveVdirCommandLeftovers(options);
  auto table = std::make_unique<DirectoryTable>();
  if (!ReadDirectory(options, false, *table, err)) return kFailed;
  std::vector<std::string> summaries;
  int imported = 0;
  bool full = false;
  for (const Source& source : sources) {
    ImportCounts counts = AddContacts(*table, source.read);
    imported += counts.imported;
    full = full || !counts.leftOut.empty();
    bool news = counts.imported > 0 || counts.withoutNumber > 0 || counts.notNumbers > 0 ||
                !counts.remarks.empty() || !counts.leftOut.empty();
    if (news || !options.quiet) summaries.push_back(ImportSummary(source, counts, options.dryRun));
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
  return fs::equivalent(file, DirectoryPath(options), ec);
}

FileResult WriteOut(std::ostream& out, const std::string& bytes) {
  errno = 0;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out.flush()) return {};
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
