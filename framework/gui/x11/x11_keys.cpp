/*
 * Turns an X key symbol and the text XLookupString gave for it into an IKeyPress: editing and
 * arrow keys by symbol, keypad twins included, else one printable character, else the press as
 * constructed.
 */
#include "framework/gui/x11/x11_keys.h"

#include <X11/keysym.h>

namespace tovik::gui {

IKeyPress KeyFromKeysym(KeySym sym, const char* text, int textLength) {
  IKeyPress k;
  switch (sym) {
    case XK_BackSpace: k.key = EKey::Backspace; return k;
    case XK_Delete: case XK_KP_Delete: k.key = EKey::Delete; return k;
    case XK_Left: case XK_KP_Left: k.key = EKey::Left; return k;
    case XK_Right: case XK_KP_Right: k.key = EKey::Right; return k;
    case XK_Home: case XK_KP_Home: k.key = EKey::Home; return k;
    case XK_End: case XK_KP_End: k.key = EKey::End; return k;
    case XK_Return: case XK_KP_Enter: k.key = EKey::Enter; return k;
    case XK_Escape: k.key = EKey::Escape; return k;
    default: break;
  }
  // Only a single byte from space to tilde becomes Char; empty text, control characters and
  // multi-byte UTF-8 leave k unchanged.
  if (textLength == 1 && text != nullptr && text[0] >= 0x20 && text[0] < 0x7f) {
    k.key = EKey::Char;
    k.ch = text[0];
  }
  return k;
}

}  // namespace tovik::gui
