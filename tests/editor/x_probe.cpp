/*
 * Opens its own connection to the default X display to act on windows from the test side:
 * destroying a given window and waiting for the server, or creating, mapping and focusing a small
 * window that the destructor removes before disconnecting.
 */
#include "x_probe.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace tovik::test {

XProbe::XProbe() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) throw std::runtime_error("no X display for the test");
}

XProbe::~XProbe() {
  if (other_ != 0) XDestroyWindow(display_, other_);
  XCloseDisplay(display_);
}

void XProbe::destroyWindow(unsigned long window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

void XProbe::focusAnotherWindow() {
  other_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(display_, other_);
  XSync(display_, False);
  XSetInputFocus(display_, other_, RevertToNone, CurrentTime);
  XSync(display_, False);
}

}  // namespace tovik::test
