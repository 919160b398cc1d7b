// Help and the call log are shown by an outside viewer program, with the
// terminal handed over to it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "desk/flow.h"
#include "platform/console.h"

class Desk;

// F1: the help document at desk.help.helpTopic. Answers a notice to end in
// instead of coming back, when the viewer or the document is missing.
std::optional<Next> ShowHelp(Desk& desk);

// What F1 came to on a screen that polls keys: whether the key just polled
// asked for help, and the notice to end in when help could not be shown.
struct HelpAnswer {
  bool asked = false;
  std::optional<Next> next;
};

// F1 on every screen: when the key just polled asked for help, shows the
// help document at `topic`. A screen goes on to `next` when there is one.
HelpAnswer AnswerHelp(Desk& desk, std::string_view topic);

// Shows `file`, whose text is in `stored`, in the viewer: a converted copy
// where the terminal's charset spells it otherwise. Answers the
// viewer-missing notice when no viewer could be started, nothing once it
// has ended.
std::optional<Next> ViewFile(Desk& desk, const std::filesystem::path& file, TextCharset stored);

// `name` in `dir`, its name matched in any case, when it is a regular file
// (a folder, or a FIFO that would block the viewer, counts as missing).
std::optional<std::filesystem::path> FindFile(const std::filesystem::path& dir,
                                              std::string_view name);
