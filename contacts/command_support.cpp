#include "contacts/command_support.h"

#include <ostream>

std::string Counted(int n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string DirectoryPath(const ContactsOptions& options) {
  return DirectoryFilePath(options.folder).string();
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

// Who holds the directory's lock, in the words of the refusal.
static std::string HolderText(const LockHolder& holder) {
  if (holder.program == "rdk14") return "a running desk, " + holder.Text();
  if (holder.program == "rdk14-contacts") return "another " + holder.Text();
  return holder.Text();
}

int LockDirectory(const ContactsOptions& options, DirectoryLock& lock, std::ostream& err) {
  switch (lock.Take(DirectoryFilePath(options.folder), kLockWait)) {
    case DirectoryLock::Outcome::kHeld:
      return kDone;
    case DirectoryLock::Outcome::kInUse:
      err << kProgram << "the directory in " << options.folder << " is in use by "
          << HolderText(lock.Holder()) << "; try again later" << kNothingWritten << '\n';
      return kTryAgainLater;
    case DirectoryLock::Outcome::kUnavailable:
      err << kProgram << "cannot lock the directory in " << options.folder << ": " << lock.Reason()
          << kNothingWritten << '\n';
      return kFailed;
  }
  return kFailed;
}
