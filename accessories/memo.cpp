// Placeholder: this screen is being built; until then the key does nothing.
#include "frame/desk.h"
#include "frame/popups.h"
#include "frame/screens.h"

Next QuickMemo(Desk& desk) { return ReturnToMain(desk); }
