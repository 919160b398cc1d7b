// The built-in table of North American cities and their time zones, and
// the fixed label each zone is shown with.
#pragma once

#include <array>
#include <string_view>
#include <vector>

struct CityZone {
  std::string_view name;  // at most 25 characters, upper case
  char zone;              // E C M P K H F N
};

inline constexpr int kCityCount = 304;

extern const std::array<CityZone, kCityCount> kCityTable;

// The 11-character label of a zone code; an unknown code is Eastern.
std::string_view ZoneLabel(char zone);

// The cities (zero-based indexes, table order) whose names begin with
// `prefix`; at most `limit` of them.
std::vector<int> FindCities(std::string_view prefix, std::size_t limit);
