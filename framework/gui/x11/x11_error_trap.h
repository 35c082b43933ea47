#pragma once
// X errors of our own connections, caught instead of ending the host's process.
//
// Xlib's error handlers are process-wide, and its default ones exit. Every Xlib call the editor
// makes on its connection runs inside an X11ErrorTrap: it installs our handlers for the scope
// and restores the previous ones after. Errors belong to the connection that reads them, and only
// our code reads ours, so every error of ours arrives inside a trap. Errors of other connections
// that arrive meanwhile (another thread of the host) go on to the host's handler.
//
// Main thread only; traps nest.

#include <X11/Xlib.h>

namespace tovik::gui {

class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Errors of this display reported since the trap was set (requests must have reached the
  // server and come back: XSync first when it matters).
  int errors() const { return errors_; }
  unsigned char lastErrorCode() const { return lastError_; }

  // Makes a lost server connection mark the display dead instead of exiting. Call once per
  // display right after opening it; `dead` is set when the connection breaks.
  static void ArmConnectionLoss(Display* display, bool* dead);

 private:
  static int OnError(Display* display, XErrorEvent* event);
  static int OnIOError(Display* display);

  Display* display_;
  X11ErrorTrap* outer_;
  XErrorHandler previous_;
  XIOErrorHandler previousIO_;
  int errors_ = 0;
  unsigned char lastError_ = 0;
};

}  // namespace tovik::gui
