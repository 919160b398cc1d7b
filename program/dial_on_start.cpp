#include "program/dial_on_start.h"

#include <utility>

#include "desk/desk.h"
#include "directory/main_list.h"
#include "modem/caller_id.h"

std::optional<Next> DialOnStart(Desk& desk) {
  if (desk.dialOnStart.empty()) return std::nullopt;
  std::string number = std::exchange(desk.dialOnStart, {});
  if (std::optional<int> entry = FindCaller(desk.table, number)) {
    desk.table.current = *entry;
    DrawListPage(desk);
    desk.dialMode = CallMode::kEntry;
  } else {
    desk.dialMode = CallMode::kManualWithPrefix;
    desk.manualNumber = std::move(number);
  }
  return Next::ReadyToDial();
}
