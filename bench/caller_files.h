// The directory both terminal benchmarks start the desk over, and the same
// callers as an abook address book for the peer they are measured beside:
// entry i is "Caller number i", 555-01(10+i), "notes about call i".
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

inline std::string CallerName(int i) {
  return "Caller number " + std::to_string(i);
}

// A PHONELIS of `count` entries: the count line, then 89-character records.
inline void WriteDirectory(const std::filesystem::path& folder, int count) {
  std::ofstream file(folder / "PHONELIS", std::ios::binary);
  file << count << "\r\n";
  for (int i = 1; i <= count; ++i) {
    std::string name = CallerName(i);
    std::string number = "555-01" + std::to_string(10 + i);
    std::string notes = "notes about call " + std::to_string(i);
    name.resize(21, ' ');
    number.resize(30, ' ');
    notes.resize(38, ' ');
    file << name << number << notes << "\r\n";
  }
}

// The same entries as an abook address book, and an empty configuration.
inline void WriteAddressBook(const std::filesystem::path& folder, int count) {
  std::ofstream book(folder / "addressbook");
  book << "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n";
  for (int i = 1; i <= count; ++i)
    book << "\n[" << i - 1 << "]\nname=" << CallerName(i) << "\nphone=555-01" << 10 + i
         << "\nnick=notes about call " << i << "\n";
  std::ofstream(folder / "abookrc");
}
