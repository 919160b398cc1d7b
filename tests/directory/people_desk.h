// A desk whose directory is loaded from a list of people, PHONELIS as the
// program writes it for them, and the driver's way of following the list
// drawing.
#pragma once

#include <string>
#include <vector>

#include "directory/main_list.h"
#include "fakes/desk_fixture.h"

struct Person {
  std::string name, number, notes;
};

// PHONELIS for `people`: the count, then each record with CR LF.
inline std::string FileOf(const std::vector<Person>& people) {
  std::string bytes = std::to_string(people.size()) + "\r\n";
  for (const Person& p : people) {
    DirectoryEntry e;
    e.SetName(p.name);
    e.SetNumber(p.number);
    e.SetNotes(p.notes);
    bytes += e.record + "\r\n";
  }
  return bytes;
}

class PeopleDesk : public DeskFixture {
 protected:
  // The directory holds `people` (or its one blank entry), entry `current`
  // highlighted, the screen set up as start-up leaves it.
  void Load(const std::vector<Person>& people, int current) {
    desk->table = DirectoryTable{};
    for (const Person& p : people) AddEntry(p.name, p.number, p.notes);
    desk->table.current = current;
    SetUpScreen();
  }

  // Follows the program's continuations as the driver would, up to the
  // command loop or a notice.
  Next Drive(Next next) { return Follow(next); }
};
