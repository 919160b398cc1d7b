#include "stored/directory.h"

#include <algorithm>
#include <optional>

#include "platform/files.h"

namespace {

constexpr const char* kDirectoryFileName = "PHONELIS";
constexpr const char* kLineEnd = "\r\n";
// Only the count line and the first 1000 records are ever used: a file is
// read no further than that many lines could fill at forty times a record
// line's length, so that a huge file (or one without line ends) costs no
// more time or memory than a full directory.
constexpr std::size_t kLongestLineRead = 40 * (kEntryWidth + 2);
constexpr std::size_t kMostBytesRead = (kMaxEntries + 1) * kLongestLineRead;

// Splits the file into lines, each up to its line feed with a carriage
// return before the feed dropped. A last line without a line feed (cut
// off, or ending in its carriage return alone) still counts; nothing after the final line feed, and
// a lone end-of-file mark (26) closing the file, are no line.
class LineReader {
 public:
  explicit LineReader(const std::string& bytes) : bytes_(bytes) {}

  std::optional<std::string_view> Next() {
    if (AtEnd()) return std::nullopt;
    std::size_t end = bytes_.find('\n', pos_);
    std::size_t next = end == std::string::npos ? bytes_.size() : end + 1;
    if (end == std::string::npos) end = bytes_.size();
    std::string_view line(bytes_.data() + pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = next;
    return line;
  }

 private:
  bool AtEnd() const {
    if (pos_ >= bytes_.size()) return true;
    return pos_ + 1 == bytes_.size() && bytes_[pos_] == '\x1A';
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// The count line as a number; nothing when it holds anything but digits
// (blanks around them and a sign allowed).
std::optional<long long> ParseCount(std::string_view line) {
  std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
  bool negative = line.front() == '-';
  if (line.front() == '-' || line.front() == '+') line.remove_prefix(1);
  if (line.empty() || line.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  long long value = 0;
  for (char digit : line) value = std::min(value * 10 + (digit - '0'), 1'000'000LL);
  return negative ? -value : value;
}

// The record lines that are there when the count line cannot be trusted:
// every line up to the table's limit. The first line counts as a record
// unless it is blank, so that a file that lost its count line keeps its
// first entry.
void ReadAllRecords(LineReader& lines, std::string_view firstLine, DirectoryTable& table) {
  int read = 0;
  if (firstLine.find_first_not_of(' ') != std::string_view::npos) {
    table.Entry(++read).record = PadCut(firstLine, kEntryWidth);
  }
  while (read < kMaxEntries) {
    std::optional<std::string_view> line = lines.Next();
    if (!line) break;
    table.Entry(++read).record = PadCut(*line, kEntryWidth);
  }
  table.count = std::max(read, 1);
}

}  // namespace

std::string FormatDirectory(const DirectoryTable& table) {
  int count = std::clamp(table.count, 1, kMaxEntries);
  std::string bytes = std::to_string(count) + kLineEnd;
  bytes.reserve(bytes.size() + static_cast<std::size_t>(count) * (kEntryWidth + 2));
  for (int i = 1; i <= count; ++i) {
    bytes += PadCut(table.Entry(i).record, kEntryWidth);
    bytes += kLineEnd;
  }
  return bytes;
}

bool ParseDirectory(const std::string& bytes, DirectoryTable& table) {
  ClearTable(table);
  LineReader lines(bytes);
  std::optional<std::string_view> countLine = lines.Next();
  std::optional<long long> count = countLine ? ParseCount(*countLine) : std::nullopt;
  if (!count || *count < 1) {
    // A count line that is no number may be a first record whose count
    // line was lost; one that is a number is only the count.
    std::string_view first = !count && countLine ? *countLine : std::string_view{};
    ReadAllRecords(lines, first, table);
    return false;
  }
  int wanted = static_cast<int>(std::min<long long>(*count, kMaxEntries));
  for (int i = 1; i <= wanted; ++i) {
    std::optional<std::string_view> line = lines.Next();
    if (!line) {
      // As when the file ran short before: the failed record is the last
      // entry and stays blank.
      table.count = i;
      return false;
    }
    table.Entry(i).record = PadCut(*line, kEntryWidth);
  }
  table.count = wanted;
  return true;
}

void ClearTable(DirectoryTable& table) {
  for (DirectoryEntry& entry : table.slots) entry = DirectoryEntry{};
  table.count = 1;
  table.current = 1;
  table.pageTop = 1;
}

std::filesystem::path DirectoryFilePath(const std::filesystem::path& folder) {
  return ResolveFileName(folder, kDirectoryFileName);
}

DirectoryRead ReadDirectoryFile(const std::filesystem::path& folder, DirectoryTable& table,
                                std::string* why) {
  std::filesystem::path path = DirectoryFilePath(folder);
  std::error_code ec;
  // Links followed: a link to a file not made yet is a directory to start.
  if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found) {
    ClearTable(table);
    return DirectoryRead::kMissing;
  }
  std::string bytes;
  if (FileResult read = ReadFileStart(path, kMostBytesRead, bytes); !read) {
    if (why) *why = read.error;
    ClearTable(table);
    return DirectoryRead::kUnreadable;
  }
  if (ParseDirectory(bytes, table)) return DirectoryRead::kRead;
  if (why) *why = "cut short or no count line";
  return DirectoryRead::kDamaged;
}

FileResult SaveDirectoryFile(const std::filesystem::path& folder, DirectoryTable& table) {
  table.count = std::min(table.count, kMaxEntries);
  return WriteFileAtomically(DirectoryFilePath(folder), FormatDirectory(table));
}
