// PHONELIS as bytes for the contacts tests: a record, a whole file, and a
// file read back whole.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stored/directory.h"

inline std::string Record(const std::string& name, const std::string& number,
                          const std::string& notes) {
  return PadCut(name, kNameWidth) + PadCut(number, kNumberWidth) + PadCut(notes, kNotesWidth);
}

// PHONELIS bytes for these records.
inline std::string Phonelis(const std::vector<std::string>& records) {
  std::string bytes = std::to_string(records.size()) + "\r\n";
  for (const std::string& record : records) bytes += record + "\r\n";
  return bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
