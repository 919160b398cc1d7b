// The built-in table of North American area codes and the groups of
// consecutive entries that share a place, as the area-code finder browses them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct AreaCodeRecord {
  std::string_view location;  // at most 43 characters
  std::string_view code;      // three digits
};

// Entry numbers, one-based and inclusive.
struct AreaCodeGroup {
  int first;
  int last;
};

inline constexpr int kAreaCodeCount = 143;
inline constexpr int kAreaCodeGroupCount = 67;
inline constexpr std::size_t kLocationWidth = 43;

extern const std::array<AreaCodeRecord, kAreaCodeCount> kAreaCodeData;
extern const std::array<AreaCodeGroup, kAreaCodeGroupCount> kAreaCodeGroupData;

// An entry as the finder holds it while open: the location padded to its field.
struct AreaCodeEntry {
  std::string location;
  std::string code;
};

std::vector<AreaCodeEntry> BuildAreaCodeTable();
std::vector<AreaCodeGroup> BuildAreaCodeGroups();

// The place an entry belongs to: its location up to the first blank that
// opens a parenthesis, or the whole location.
std::string_view PlaceOf(std::string_view location);

// The entries (one-based numbers, table order) whose upper-cased location,
// padded to 43 characters and followed by the code, contains `text`; at most
// `limit` of them.
std::vector<int> SearchAreaCodes(const std::vector<AreaCodeEntry>& table, std::string_view text,
                                 std::size_t limit);
