// The terminal's own description (terminfo), asked by capability name: what
// the console sends is what the terminal says it understands. term.h, which
// defines every capability name as a macro, stays in terminfo.cpp.
#pragma once

#include <string>

namespace terminfo {

// The capability's string as the terminal takes it (padding applied), or
// the empty string when the terminal does not have it. Needs a loaded
// description: the console's own, or a DescriptionFor in scope.
std::string String(const char* name);
bool Flag(const char* name);
// The number, or -1 when the terminal does not have it.
int Number(const char* name);
// A parametrised capability with its parameters put in, padding applied;
// empty when `capability` is empty or cannot take them.
std::string WithParameters(const std::string& capability, int first, int second = 0);

// The description of the terminal type named by TERM, loaded for `fd`
// while the object lives, when no console has loaded one: for text written
// before the desk starts.
class DescriptionFor {
 public:
  explicit DescriptionFor(int fd);
  ~DescriptionFor();
  DescriptionFor(const DescriptionFor&) = delete;
  DescriptionFor& operator=(const DescriptionFor&) = delete;
  // False when the terminal type is unknown: nothing can be asked then.
  bool Loaded() const { return loaded_; }

 private:
  bool loaded_ = false;
};

}  // namespace terminfo
