/*
 * Answers capability queries from the terminal description that curses keeps in the global
 * cur_term. String, Flag and Number first check that one is loaded; strings then pass through
 * tputs, whose callback takes no context and so writes through a shared pointer. One expansion
 * must therefore finish before the next begins.
 */
#include "platform/linux/terminfo.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace terminfo {

namespace {
// tputs hands the expanded text over one character at a time.
std::string* expansion = nullptr;
int AppendToExpansion(int c) {
  expansion->push_back(static_cast<char>(c));
  return c;
}

std::string Expanded(const char* text) {
  std::string result;
  if (text == nullptr) return result;
  expansion = &result;
  tputs(text, 1, AppendToExpansion);
  expansion = nullptr;
  return result;
}

// tigetstr answers null for an absent capability and -1 cast to a pointer for a name that is no
// string capability.
bool Present(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}
}  // namespace

std::string String(const char* name) {
  if (cur_term == nullptr) return {};
  const char* value = tigetstr(name);
  return Present(value) ? Expanded(value) : std::string();
}

bool Flag(const char* name) {
  return cur_term != nullptr && tigetflag(name) > 0;
}

int Number(const char* name) {
  if (cur_term == nullptr) return -1;
  const int value = tigetnum(name);
  return value >= 0 ? value : -1;
}

std::string WithParameters(const std::string& capability, int first, int second) {
  if (capability.empty()) return {};
  return Expanded(tiparm(capability.c_str(), first, second));
}

DescriptionFor::DescriptionFor(int fd) {
  // loaded_ stays false here, so the destructor leaves a description it did not load alone.
  if (cur_term != nullptr) return;
  int status = 0;
  // With a status pointer, setupterm returns an error instead of ending the program.
  loaded_ = setupterm(nullptr, fd, &status) == OK;
}

DescriptionFor::~DescriptionFor() {
  if (loaded_) del_curterm(cur_term);
}

}  // namespace terminfo
