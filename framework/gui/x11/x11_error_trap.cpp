#include "framework/gui/x11/x11_error_trap.h"

namespace tovik::gui {
namespace {

// The innermost trap. Xlib's handlers take no user data, so this one pointer is how a handler
// finds the trap it reports to.
X11ErrorTrap* g_innermost = nullptr;

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display)
    : display_(display),
      outer_(g_innermost),
      previous_(XSetErrorHandler(&X11ErrorTrap::OnError)),
      previousIO_(XSetIOErrorHandler(&X11ErrorTrap::OnIOError)) {
  g_innermost = this;
}

X11ErrorTrap::~X11ErrorTrap() {
  g_innermost = outer_;
  XSetErrorHandler(previous_);
  XSetIOErrorHandler(previousIO_);
}

int X11ErrorTrap::OnError(Display* display, XErrorEvent* event) {
  X11ErrorTrap* outermost = nullptr;
  for (X11ErrorTrap* t = g_innermost; t != nullptr; t = t->outer_) {
    if (t->display_ == display) {
      ++t->errors_;
      t->lastError_ = event->error_code;
      return 0;
    }
    outermost = t;
  }
  // Not ours: the handler that was in place before our first trap decides.
  if (outermost != nullptr && outermost->previous_ != nullptr)
    return outermost->previous_(display, event);
  return 0;
}

int X11ErrorTrap::OnIOError(Display* display) {
  for (X11ErrorTrap* t = g_innermost; t != nullptr; t = t->outer_)
    if (t->display_ == display) return 0;  // the exit handler marks it dead
  X11ErrorTrap* outermost = g_innermost;
  while (outermost != nullptr && outermost->outer_ != nullptr) outermost = outermost->outer_;
  if (outermost != nullptr && outermost->previousIO_ != nullptr)
    return outermost->previousIO_(display);
  return 0;
}

void X11ErrorTrap::ArmConnectionLoss(Display* display, bool* dead) {
  // Xlib calls this instead of exit() once the connection is gone; the display then answers
  // every call without talking to the server.
  XSetIOErrorExitHandler(
      display, [](Display*, void* flag) { *static_cast<bool*>(flag) = true; }, dead);
}

}  // namespace tovik::gui
