#pragma once
// Pointer state that comes with every mouse event, and the cursor shapes we use.

namespace tovik::gui {

// Buttons held and modifier keys at the time of the event.
struct IMouseMod {
  bool L = false;  // left (primary) button
  bool R = false;  // right button
  bool S = false;  // Shift
  bool C = false;  // Ctrl
  bool A = false;  // Alt
  IMouseMod() = default;
  IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
      : L(l), R(r), S(s), C(c), A(a) {}
};

enum class ECursor { Arrow, SizeNWSE, IBeam, Hand };

// Keys the text entry field understands. Printable characters come as Char with `ch` set.
enum class EKey { Char, Backspace, Delete, Left, Right, Home, End, Enter, Escape, Other };

struct IKeyPress {
  EKey key = EKey::Other;
  char ch = 0;  // for EKey::Char: the ASCII character typed
};

}  // namespace tovik::gui
