// The routines every screen is built from.
#pragma once

#include <string_view>

#include "frame/flow.h"
#include "platform/console.h"
#include "toolkit/window_manager.h"

class Desk;

void OpenPopup(Desk& desk, WindowHandle handle, int row, int column, int rows, int columns,
               int frameColour, int textColour);
void ClosePopups(Desk& desk);
Next ReturnToMain(Desk& desk);
// Shows the notice for 3000 units and closes it; the caller then goes on
// to the command loop (the driver does that for Next::Notice).
void ShowNoticeOnly(Desk& desk, std::string_view message);
Next ShowNotice(Desk& desk, std::string_view message);
// One key without waiting; F1 sets desk.helpRequest, F10 ends the call.
KeyCode PollKey(Desk& desk);
void MovePopup(Desk& desk, int scanCode);
