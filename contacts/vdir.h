// A vdir: a folder holding one vCard file to a contact, the form in which
// vdirsyncer keeps an address book in step with a CardDAV server (and
// khard and other programs read it). Hidden files and files of other
// extensions in it belong to other programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"
#include "contacts/exported_entry.h"
#include "platform/files.h"

struct VdirCard {
  std::string file;  // its name in the folder
  std::string bytes;
  std::string uid;  // the card's UID, else the file's name without its extension
  ContactsRead read;
  // Why a sync cannot read the card ("line 4: the text is not UTF-8"); a
  // sync then leaves it, and its person at the desk, as they are.
  std::string unreadable;
  // Left for ReadVdirCardLater: `read` is not filled yet (see ReadVdir).
  bool readLater = false;
  // Which file stood under the name when it was read (a link's own).
  bool link = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// The card as ReplaceFolderFile and RemoveFolderFile must still find it.
SeenFile SeenOf(const VdirCard& card);

// Every card file of `dir` (a regular file named *.vcf or *.vcard, not
// hidden, or a link to one inside `dir`), in the order of their names, read
// in `charset` or as UTF-8.
// `oneCardEach` holds a file to a single card, as a vdir has it. False
// with `error` set ("ann.vcf: line 3: a line without a colon") at the
// first file that cannot be read; with `passUnreadable`, a card whose text
// is not in its charset (UTF-8, or a value's CHARSET) is passed on with
// `unreadable` set instead.
//
// A card whose file `recorded` names with the ContentHash of its bytes (a
// sync record's: bytes a sync has read whole before, or written) is read
// for its UID alone and left `readLater`, for ReadVdirCardLater once what
// it gives is needed. `recorded` is for a sync's reading: UTF-8, one card
// to a file, `passUnreadable`, as ReadVdirCardLater reads.
bool ReadVdir(const std::filesystem::path& dir, const std::optional<std::string>& charset,
              bool oneCardEach, std::vector<VdirCard>& cards, std::string& error,
              bool passUnreadable = false,
              const std::map<std::string, std::string>* recorded = nullptr);

// Reads a card ReadVdir left `readLater` as it reads a sync's cards (UTF-8,
// one card to the file, a card not in its charset passed on `unreadable`):
// empty, or why the card cannot be read ("ann.vcf: line 3: a line without
// a colon"). Nothing for any other card.
std::string ReadVdirCardLater(VdirCard& card);

// Whether `name` is a card file's in a vdir: *.vcf or *.vcard, not hidden.
bool IsCardFileName(std::string_view name);

// Removes the temporary files of card writes and of the export's record
// that a kill left in `dir` (see RemoveLeftoverTemporaries).
void RemoveVdirLeftovers(const std::filesystem::path& dir);

// The file of a card the desk adds to a vdir: its UID and ".vcf" when the
// UID is made of letters, digits and "_.-+@" alone and does not begin with
// a dot (as vdirsyncer names its files), else "uid-", a hash of the UID in
// 16 hex digits and ".vcf". Always one plain name inside the vdir.
std::string CardFileName(const std::string& uid);

// The card `bytes` (a whole card another program may have written) with
// the desk's entries `after` in place of `before`, the entries it held for
// the desk: its numbers and the entries carried exactly are the new ones;
// FN and N change only when the name did, NOTE only when it still is the
// desk's own; every other property stays as it was.
std::string CardWithEntries(std::string_view bytes, const std::vector<ExportedEntry>& before,
                            const std::vector<ExportedEntry>& after);

// A name or UID in one of this program's record files: "%" and every
// control character or blank as %XX, so that it is one word on one line.
std::string RecordWord(std::string_view text);
std::string RecordWordText(std::string_view word);

// The record an export keeps in the vdir of the files it wrote, so that a
// later export removes only its own files: a hidden file, which vdirsyncer
// and address books pass over.
constexpr std::string_view kExportRecordName = ".ringdeck-export";

struct WrittenCard {
  std::string file;
  std::string hash;  // ContentHash of the bytes written
};

// "RINGDECK VDIR EXPORT 1", then a line "HASH FILE" to a file, CR LF.
std::string FormatExportRecord(const std::vector<WrittenCard>& written);
// The files of a record; a line it cannot read names no file (so nothing
// is removed for it).
std::vector<WrittenCard> ParseExportRecord(std::string_view bytes);
