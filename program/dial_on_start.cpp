/*
 * Turns a number waiting in desk.call into a call set up for the ready-to-dial step.
 */
#include "program/dial_on_start.h"

#include <utility>

#include "desk/desk.h"
#include "directory/main_list.h"
#include "modem/caller_id.h"

std::optional<Next> DialOnStart(Desk& desk) {
  if (desk.call.dialOnStart.empty()) return std::nullopt;
  // The exchange empties the field, so a second call returns nothing instead of dialling again.
  std::string number = std::exchange(desk.call.dialOnStart, {});
  if (std::optional<int> entry = FindCaller(desk.table, number)) {
    desk.table.current = *entry;
    DrawListPage(desk);
    desk.call.dialMode = CallMode::kEntry;
  } else {
    desk.call.dialMode = CallMode::kManualWithPrefix;
    desk.call.manualNumber = std::move(number);
  }
  return Next::ReadyToDial();
}
