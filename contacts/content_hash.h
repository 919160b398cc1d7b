// The hash that tells whether bytes are still the ones this program wrote
// or saw, and names what it makes from a text (a person's UID, a card's file).
#pragma once

#include <string>
#include <string_view>

// A hash of a file's bytes, as 16 hex digits: what tells that a program
// changed a card since this program last saw it (FNV-1a; not meant to stand
// up to anyone making two files alike on purpose).
std::string ContentHash(std::string_view bytes);
