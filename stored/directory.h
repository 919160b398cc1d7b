// The phone directory: fixed 89-character records in a table of 1010
// slots, and the file PHONELIS.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "codes/blanks.h"
#include "platform/files.h"

constexpr int kNameWidth = 21;
constexpr int kNumberWidth = 30;
constexpr int kNotesWidth = 38;
constexpr int kEntryWidth = kNameWidth + kNumberWidth + kNotesWidth;  // 89
constexpr int kMaxEntries = 1000;
constexpr int kTableSlots = 1010;

struct DirectoryEntry {
  std::string record = std::string(kEntryWidth, ' ');

  std::string Name() const { return record.substr(0, kNameWidth); }
  std::string Number() const { return record.substr(kNameWidth, kNumberWidth); }
  std::string Notes() const { return record.substr(kNameWidth + kNumberWidth, kNotesWidth); }
  void SetName(std::string_view text) { record.replace(0, kNameWidth, PadCut(text, kNameWidth)); }
  void SetNumber(std::string_view text) {
    record.replace(kNameWidth, kNumberWidth, PadCut(text, kNumberWidth));
  }
  void SetNotes(std::string_view text) {
    record.replace(kNameWidth + kNumberWidth, kNotesWidth, PadCut(text, kNotesWidth));
  }
  bool HasNumber() const { return Number().find_first_not_of(' ') != std::string::npos; }
  bool operator==(const DirectoryEntry&) const = default;
};

struct DirectoryTable {
  // Slot 0 is unused so that entries are numbered 1 to 1010.
  std::array<DirectoryEntry, kTableSlots + 1> slots{};
  int count = 1;
  int current = 1;
  int pageTop = 1;

  DirectoryEntry& Entry(int i) { return slots[i]; }
  const DirectoryEntry& Entry(int i) const { return slots[i]; }
  DirectoryEntry& Current() { return slots[current]; }
};

// The bytes of PHONELIS for the table.
std::string FormatDirectory(const DirectoryTable& table);

// Fills the table from PHONELIS bytes; false when the file was short or its
// count line unreadable (the records that are there are kept; the table
// always ends with at least one entry).
bool ParseDirectory(const std::string& bytes, DirectoryTable& table);

// An empty table: one blank entry, the first one current.
void ClearTable(DirectoryTable& table);

enum class DirectoryRead {
  kRead,        // the whole file was read
  kMissing,     // there is no PHONELIS (the table is cleared; nothing is created)
  kDamaged,     // short, or its count line unreadable (the records there are kept)
  kUnreadable,  // it is there but cannot be read (the table is cleared)
};

// The path of PHONELIS in `folder`, in whatever case it is spelt there.
std::filesystem::path DirectoryFilePath(const std::filesystem::path& folder);

// Reads PHONELIS from `folder` into the table; `why` gets the reason (the
// system's error text) when the file is there but could not be read whole.
DirectoryRead ReadDirectoryFile(const std::filesystem::path& folder, DirectoryTable& table,
                                std::string* why = nullptr);

// Writes the whole table (at most 1000 entries) to PHONELIS in `folder`;
// on a file error the old file is left whole.
FileResult SaveDirectoryFile(const std::filesystem::path& folder, DirectoryTable& table);
