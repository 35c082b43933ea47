// What the editor asks the X server about its surroundings: the screen scale (Xft.dpi) and the
// DELTA release check.
#include <X11/Xatom.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "framework/gui/x11/x11_error_trap.h"
#include "framework/gui/x11/x11_screen_scale.h"
#include "framework/gui/x11/x11_window.h"

namespace tovik::gui {

float ScreenScaleFromResources(const char* resources) {
  if (resources == nullptr) return 0.f;
  const std::string_view text(resources);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    constexpr std::string_view kKey = "Xft.dpi:";
    if (line.substr(0, kKey.size()) != kKey) continue;
    const std::string value(line.substr(kKey.size()));
    char* parsed = nullptr;
    const double dpi = std::strtod(value.c_str(), &parsed);
    if (parsed == value.c_str() || !(dpi > 0.0) || dpi > 96.0 * 16) return 0.f;
    return static_cast<float>(dpi / 96.0);
  }
  return 0.f;
}

void X11Window::ReadSystemScale() {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  systemScale_ = 0.f;
  if (XGetWindowProperty(display_, root_, resourceManager_, 0, 1 << 20, False, XA_STRING, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_STRING && format == 8) {
      const std::string text(reinterpret_cast<const char*>(data), count);
      systemScale_ = ScreenScaleFromResources(text.c_str());
    }
    XFree(data);
  }
}

Window X11Window::TopLevelOf(Window w) const {
  for (int depth = 0; w != 0 && depth < 64; ++depth) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

bool X11Window::HoldStillValid() const {
  if (!IsOpen() || windowGone_ || !grabbed_) return false;
  X11ErrorTrap trap(display_);

  // The primary button is down at this moment.
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display_, window_, &root, &child, &rx, &ry, &wx, &wy, &mask) ||
      (mask & Button1Mask) == 0)
    return false;

  const Window top = TopLevelOf(window_);
  if (top == 0) return false;

  // Our top-level is the active one, where a window manager says which that is. It names the
  // host's client window, which the frame it sits in holds: compare top-levels.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, root_, netActiveWindow_, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    Window active = 0;
    if (type == XA_WINDOW && format == 32 && count == 1)
      active = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
    XFree(data);
    if (type == XA_WINDOW && (active == 0 || TopLevelOf(active) != top)) return false;
  }

  // The keyboard focus is inside that top-level (hosts keep it on their own window, not ours).
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (focus == None) return false;
  if (focus != PointerRoot && TopLevelOf(focus) != top) return false;

  return trap.errors() == 0;
}

}  // namespace tovik::gui
