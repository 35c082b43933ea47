#include "formats/lv2/ui_window.h"

#include <X11/Xlib.h>

namespace tovik::lv2 {

unsigned long editorWindowIn(unsigned long parent) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  // Children come bottom to top: the editor, just created, is the last.
  if (XQueryTree(display, parent, &root, &up, &children, &count) && count > 0)
    found = children[count - 1];
  if (children) XFree(children);
  XCloseDisplay(display);
  return found;
}

}  // namespace tovik::lv2
