/*
 * Each FNV-1a step starts from the hash so far, so hash_ alone carries the state between pieces
 * and where they are split makes no difference.
 */
#include "contacts/content_hash.h"

#include <cstdint>
#include <cstdio>

namespace {

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash) {
  for (char c : bytes) {
    // The cast keeps a byte from 0x80 up from being sign-extended over the higher bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string Hex16(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

void ContentHasher::Add(std::string_view bytes) {
  hash_ = Fnv1a(bytes, hash_);
}

std::string ContentHasher::Hex() const {
  return Hex16(hash_);
}

std::string ContentHash(std::string_view bytes) {
  ContentHasher hasher;
  hasher.Add(bytes);
  return hasher.Hex();
}
