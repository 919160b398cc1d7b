// The hash that tells whether bytes are still the ones this program wrote
// or saw, and names what it makes from a text (a person's UID, a card's file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A hash of a file's bytes, as 16 hex digits: what tells that a program
// changed a card since this program last saw it (FNV-1a; not meant to stand
// up to anyone making two files alike on purpose).
std::string ContentHash(std::string_view bytes);

// ContentHash of bytes that come piece by piece: the hash of the pieces
// joined, without joining them.
class ContentHasher {
 public:
  void Add(std::string_view bytes);
  std::string Hex() const;

 private:
  std::uint64_t hash_ = 14695981039346656037ULL;  // FNV-1a's offset basis
};
