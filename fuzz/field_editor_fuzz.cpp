// The field editor in any window, at any cursor, with any limit, any text,
// any character set and any keys. A typed character outside the set never
// enters the text, the text never outgrows its limit, the edit ends only
// at an exit key, and the insert toggle is as it was before.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "scripted_keys.h"
#include "toolkit/field_editor.h"
#include "toolkit/window_manager.h"

// One input supplies everything in a fixed order: screen, window, cursor, limit, texts, insert
// state, then keys until no bytes remain. Reordering the Consume calls changes what a saved input
// means.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  FakeConsole console;
  WindowManager wm(console);
  wm.WInit(in.ConsumeIntegralInRange(1, 60), in.ConsumeIntegralInRange(1, 132));
  WindowHandle window = 0;
  const int rows = in.ConsumeIntegralInRange(1, 30), cols = in.ConsumeIntegralInRange(1, 100);
  const int top = in.ConsumeIntegralInRange(1, 60), left = in.ConsumeIntegralInRange(1, 100);
  wm.WOpen(rows, cols, top, left, top + in.ConsumeIntegralInRange(0, 30),
           left + in.ConsumeIntegralInRange(0, 90), window);
  if (in.ConsumeBool()) wm.WFrame(window, in.ConsumeIntegralInRange(0, 9), 14, 0);
  wm.WLocate(window, in.ConsumeIntegralInRange(-2, 32), in.ConsumeIntegralInRange(-2, 102));

  int limit = in.ConsumeIntegralInRange(-2, 120);
  // The length check after the edit uses this copy, whatever WInput does with `limit`.
  const int limitGiven = limit;
  std::string text = in.ConsumeRandomLengthString(120);
  const std::string before = text;
  const std::string allowed = in.ConsumeRandomLengthString(100);
  // Enter must be an exit key: ScriptedKeys returns it for ever once its queue is empty, so
  // without it the edit might never end.
  std::string exitKeys = in.ConsumeRandomLengthString(4) + '\r';
  const std::string extendedExitKeys = in.ConsumeRandomLengthString(4);

  ScriptedKeys keys;
  const bool insertBefore = in.ConsumeBool();
  keys.SetInsertState(insertBefore);
  while (in.remaining_bytes() > 0) {
    const auto byte = in.ConsumeIntegral<std::uint8_t>();
    // A zero byte takes the next one as its scan code: 0 then 82 queue one extended key, while 65
    // alone queues "A".
    keys.Add(byte == 0 ? ExtendedKey(in.ConsumeIntegral<std::uint8_t>()) : OrdinaryKey(byte));
  }

  // No real key equals this nine-character text, so finding it afterwards means WInput returned
  // without storing an exit key.
  KeyCode exitKey = "unchanged";
  WInput(wm, keys, window, allowed, exitKeys, extendedExitKeys, limit, text, exitKey);

  FUZZ_CHECK(keys.InsertState() == insertBefore, "the insert toggle changed");
  if (exitKey == "unchanged") {
    FUZZ_CHECK(text == before, "a field with no room was changed");
    return 0;
  }
  // A limit of -2 to 0 sets no bound here; the window's width still does.
  if (limitGiven > 0)
    FUZZ_CHECK(text.size() <= static_cast<std::size_t>(limitGiven), "the text outgrew its limit");
  FUZZ_CHECK(text.size() <= static_cast<std::size_t>(cols), "the text outgrew its window");
  for (char c : text) {
    const bool typed = allowed.empty() ? static_cast<unsigned char>(c) >= 32
                                       : allowed.find(c) != std::string::npos;
    // The starting text is not filtered by `allowed`, so its characters may remain.
    FUZZ_CHECK(typed || before.find(c) != std::string::npos, "a character outside the set");
  }
  // An extended key has its scan code in the second byte, an ordinary key is a single byte, and
  // each kind has its own exit list.
  const bool exits = ScanCodeOf(exitKey) >= 0
                         ? extendedExitKeys.find(static_cast<char>(exitKey[1])) != std::string::npos
                         : exitKey.size() == 1 && exitKeys.find(exitKey[0]) != std::string::npos;
  FUZZ_CHECK(exits, "the edit ended at a key that is no exit key");
  return 0;
}
