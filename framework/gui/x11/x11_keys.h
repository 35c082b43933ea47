#pragma once
// X key symbols to the keys the editor understands (the entry field's keys).

#include <X11/X.h>

#include "framework/gui/mouse.h"

namespace tovik::gui {

// text: what XLookupString produced for the key (may be empty).
IKeyPress KeyFromKeysym(KeySym sym, const char* text, int textLength);

}  // namespace tovik::gui
