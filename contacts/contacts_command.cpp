#include "contacts/contacts_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "contacts/command_line.h"
#include "contacts/csv_reader.h"
#include "contacts/directory_import.h"
#include "contacts/text_conversion.h"
#include "contacts/vcard_reader.h"
#include "contacts/writers.h"
#include "stored/directory.h"
#include "platform/files.h"
#include "platform/folder_lock.h"

namespace {

constexpr const char* kProgram = "rdk14-contacts: ";
constexpr const char* kNothingWritten = "; nothing written";
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;
constexpr int kDirectoryFull = 3;

namespace fs = std::filesystem;

std::string Counted(int n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string DirectoryPath(const ContactsOptions& options) {
  return DirectoryFilePath(options.folder).string();
}

struct Source {
  std::string file;  // as given
  ContactsFormat format;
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
ContactsRead ReadContacts(const std::string& bytes, ContactsFormat format,
                          const ContactsOptions& options) {
  FileText text = FileTextToUtf8(bytes, options.charset);
  if (!text.error.empty()) return FormatFault(text.errorLine, text.error);
  return format == ContactsFormat::kVcard ? ReadVcards(text.utf8, text.converted)
                                          : ReadCsvContacts(text.utf8);
}

bool ReadSources(const ContactsOptions& options, std::istream& in, std::vector<Source>& sources,
                 std::ostream& err) {
  for (const std::string& file : options.files) {
    std::string bytes;
    if (!ReadInput(file, in, bytes, err)) return false;
    ContactsFormat format = *FormatOf(file, options);
    ContactsRead read = ReadContacts(bytes, format, options);
    if (!read.Ok()) {
      err << kProgram << Shown(file, true) << ": line " << read.errorLine << ": " << read.error
          << kNothingWritten << '\n';
      return false;
    }
    sources.push_back({file, format, std::move(read)});
  }
  return true;
}

// Reads PHONELIS for a change or an export. A damaged file (cut short, or
// its count line no number) is refused as an unreadable one is: writing it
// back would make the guess at its records final.
bool ReadDirectory(const ContactsOptions& options, bool mustExist, DirectoryTable& table,
                   std::ostream& err) {
  DirectoryRead result = ReadDirectoryFile(options.folder, table);
  std::string path = DirectoryPath(options);
  switch (result) {
    case DirectoryRead::kRead:
      return true;
    case DirectoryRead::kMissing:
      if (!mustExist) return true;
      err << kProgram << "there is no directory " << path << kNothingWritten << '\n';
      return false;
    case DirectoryRead::kUnreadable:
      err << kProgram << "cannot read the directory " << path << kNothingWritten << '\n';
      return false;
    case DirectoryRead::kDamaged:
      err << kProgram << "the directory " << path
          << " is damaged (cut short, or its first line is no count); start rdk14 there to see"
             " what it holds"
          << kNothingWritten << '\n';
      return false;
  }
  return false;
}

bool LockFolder(const ContactsOptions& options, FolderLock& lock, std::ostream& err) {
  switch (lock.Take(options.folder)) {
    case FolderLock::Outcome::kHeld:
      return true;
    case FolderLock::Outcome::kInUse:
      err << kProgram << "the directory in " << options.folder
          << " is open in a running desk (rdk14); end it first" << kNothingWritten << '\n';
      return false;
    case FolderLock::Outcome::kUnavailable:
      err << kProgram << "cannot open the folder " << options.folder << kNothingWritten << '\n';
      return false;
  }
  return false;
}

// The summary line of one file, then a line for each remark and for each
// entry the full directory left out.
std::string ImportSummary(const Source& source, const ImportCounts& counts, bool dryRun) {
  bool vcard = source.format == ContactsFormat::kVcard;
  std::vector<std::string> notes;
  if (counts.withoutNumber > 0) {
    notes.push_back((vcard ? Counted(counts.withoutNumber, "card", "cards")
                           : Counted(counts.withoutNumber, "row", "rows")) +
                    " without a number skipped");
  }
  if (counts.notNumbers > 0) {
    notes.push_back(Counted(counts.notNumbers, "value", "values") + " in a number's place " +
                    (counts.notNumbers == 1 ? "that is" : "that are") + " no phone number");
  }
  if (counts.cut > 0) notes.push_back(Counted(counts.cut, "text cut", "texts cut"));
  if (counts.duplicates > 0) {
    notes.push_back(Counted(counts.duplicates, "duplicate skipped", "duplicates skipped"));
  }
  if (counts.transliterated > 0) {
    notes.push_back(
        Counted(counts.transliterated, vcard ? "card" : "row", vcard ? "cards" : "rows") +
        " transliterated");
  }
  if (counts.unknown > 0) {
    notes.push_back(Counted(counts.unknown, vcard ? "card" : "row", vcard ? "cards" : "rows") +
                    " still with \"?\"");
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
  // Held from the reading of PHONELIS to its saving: no desk can start in
  // the folder and save over the new entries meanwhile.
  FolderLock lock;
  if (!LockFolder(options, lock, err)) return kFailed;
  auto table = std::make_unique<DirectoryTable>();
  if (!ReadDirectory(options, false, *table, err)) return kFailed;
  std::vector<std::string> summaries;
  int imported = 0;
  bool full = false;
  for (const Source& source : sources) {
    ImportCounts counts = AddContacts(*table, source.read);
    imported += counts.imported;
    full = full || !counts.leftOut.empty();
    summaries.push_back(ImportSummary(source, counts, options.dryRun));
  }
  if (imported > 0 && !options.dryRun && !SaveDirectoryFile(options.folder, *table)) {
    err << kProgram << "cannot write the directory " << DirectoryPath(options)
        << " (the old file is left whole)" << kNothingWritten << '\n';
    return kFailed;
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

bool WriteOut(std::ostream& out, const std::string& bytes) {
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

int Export(const ContactsOptions& options, std::ostream& out, std::ostream& err) {
  const std::string& file = options.files.front();
  auto table = std::make_unique<DirectoryTable>();
  if (!ReadDirectory(options, true, *table, err)) return kFailed;
  std::vector<ExportedEntry> entries = ExportEntries(*table);
  std::string bytes = FormatOf(file, options) == ContactsFormat::kVcard ? FormatVcards(entries)
                                                                        : FormatCsv(entries);
  if (file != "-" && IsDirectoryFile(options, file)) {
    err << kProgram << file << " is the directory itself" << kNothingWritten << '\n';
    return kFailed;
  }
  if (!options.dryRun) {
    bool written = file == "-" ? WriteOut(out, bytes) : WriteFileAtomically(file, bytes);
    if (!written) {
      err << kProgram << "cannot write " << Shown(file, false) << kNothingWritten << '\n';
      return kFailed;
    }
  }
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
      return Export(*options, out, err);
  }
  return kBadCommandLine;
}
