// WINPUT: edits one line of text in place inside a window.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "toolkit/console_services.h"
#include "toolkit/window_manager.h"

// Edits `text` at the window's cursor until a key of `exitKeys` (ordinary
// keys) or `extendedExitKeys` (scan codes) is pressed; returns the edited
// text in `text` and that key in `exitKey`. `allowed` empty allows every
// code of 32 or more; `maximumLength` of 0 or less means the rest of the row.
void WInput(WindowManager& wm, KeySource& keys, WindowHandle& window, std::string_view allowed,
            std::string_view exitKeys, std::string_view extendedExitKeys, int& maximumLength,
            std::string& text, KeyCode& exitKey);
