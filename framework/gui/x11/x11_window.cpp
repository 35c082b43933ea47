#include "framework/gui/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <cmath>

#include "framework/gui/graphics.h"
#include "framework/gui/x11/x11_error_trap.h"

namespace tovik::gui {

std::unique_ptr<IPlatformWindow> CreatePlatformWindow(IGraphics& graphics) {
  return std::make_unique<X11Window>(graphics);
}

bool X11Window::Open(std::uintptr_t parent, int width, int height) {
  Close();
  if (parent == 0 || width <= 0 || height <= 0) return false;
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return false;
  dead_ = false;
  windowGone_ = false;
  X11ErrorTrap::ArmConnectionLoss(display_, &dead_);
  X11ErrorTrap trap(display_);

  XWindowAttributes pa{};
  if (!XGetWindowAttributes(display_, static_cast<Window>(parent), &pa) || pa.visual == nullptr ||
      pa.c_class != InputOutput) {
    Close();
    return false;
  }
  parent_ = static_cast<Window>(parent);
  root_ = pa.root;

  // The parent's visual, depth and colormap: a window of another depth than its parent needs all
  // three, or the server refuses it (hosts with 32-bit ARGB windows).
  XSetWindowAttributes wa{};
  wa.colormap = pa.colormap;
  wa.border_pixel = 0;
  wa.background_pixmap = None;  // no flash of a background before the first frame
  wa.bit_gravity = NorthWestGravity;
  wa.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                  EnterWindowMask | LeaveWindowMask | KeyPressMask | FocusChangeMask |
                  StructureNotifyMask;
  window_ = XCreateWindow(display_, parent_, 0, 0, unsigned(width), unsigned(height), 0, pa.depth,
                          InputOutput, pa.visual,
                          CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWEventMask,
                          &wa);
  XSync(display_, False);
  if (window_ == 0 || trap.errors() > 0 || dead_) {
    Close();
    return false;
  }
  width_ = width;
  height_ = height;
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  uploader_.Configure(display_, pa.visual, pa.depth);

  // Xft.dpi lives in the root's RESOURCE_MANAGER property; desktops rewrite it when the user
  // changes the scale.
  resourceManager_ = XInternAtom(display_, "RESOURCE_MANAGER", False);
  netActiveWindow_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  XSelectInput(display_, root_, PropertyChangeMask);
  ReadSystemScale();

  XMapWindow(display_, window_);
  XSync(display_, False);
  if (trap.errors() > 0 || dead_) {
    Close();
    return false;
  }
  return true;
}

void X11Window::Close() {
  if (display_ == nullptr) return;
  {
    X11ErrorTrap trap(display_);
    if (!dead_) {
      if (grabbed_) XUngrabPointer(display_, CurrentTime);
      if (keyFocus_) ReleaseKeyFocus();
      for (Cursor& c : cursors_) {
        if (c != 0) XFreeCursor(display_, c);
        c = 0;
      }
      // Already gone when the host destroyed the parent first; the BadWindow that would follow
      // is harmless but needless.
      if (window_ != 0 && !windowGone_) XDestroyWindow(display_, window_);
      XSync(display_, False);
    }
    uploader_.Release(!dead_);
    // Also on a broken connection: Xlib then sends nothing but frees the GC's memory.
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    XCloseDisplay(display_);
  }
  display_ = nullptr;
  window_ = 0;
  gc_ = nullptr;
  grabbed_ = false;
  keyFocus_ = false;
  haveExposed_ = false;
  cursor_ = ECursor::Arrow;
}

int X11Window::EventFd() const { return display_ != nullptr && !dead_ ? ConnectionNumber(display_) : -1; }

void X11Window::Resize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  if (!IsOpen()) return;
  X11ErrorTrap trap(display_);
  XResizeWindow(display_, window_, unsigned(width), unsigned(height));
  // Done before the host hears back from set_size: its next look at our window sees the size.
  XSync(display_, False);
}

void X11Window::Present(const IRECT& r) {
  if (!IsOpen() || windowGone_) return;
  const ICanvas* canvas = graphics_.GetCanvas();
  if (canvas == nullptr) return;
  int w = 0, h = 0, stride = 0;
  const unsigned char* pixels = canvas->Pixels(&w, &h, &stride);
  if (pixels == nullptr) return;
  const int x0 = int(std::floor(r.L)), y0 = int(std::floor(r.T));
  const int x1 = int(std::ceil(r.R)), y1 = int(std::ceil(r.B));
  X11ErrorTrap trap(display_);
  uploader_.Put(window_, gc_, pixels, std::min(w, width_), std::min(h, height_), stride,
                {x0, y0, x1 - x0, y1 - y0});
  XFlush(display_);
}

void X11Window::PresentExposed() {
  if (!haveExposed_) return;
  haveExposed_ = false;
  const ICanvas* canvas = graphics_.GetCanvas();
  int w = 0, h = 0, stride = 0;
  const unsigned char* pixels = canvas != nullptr ? canvas->Pixels(&w, &h, &stride) : nullptr;
  if (pixels == nullptr || w != width_ || h != height_) {
    // No finished frame of this size yet: the next frame paints everything.
    graphics_.SetAllControlsDirty();
    return;
  }
  Present(IRECT(float(exposed_.x), float(exposed_.y), float(exposed_.x + exposed_.w),
                float(exposed_.y + exposed_.h)));
}

ECursor X11Window::SetCursor(ECursor cursor) {
  const ECursor previous = cursor_;
  cursor_ = cursor;
  if (!IsOpen() || windowGone_) return previous;
  X11ErrorTrap trap(display_);
  if (cursor == ECursor::Arrow) {
    XUndefineCursor(display_, window_);  // the parent's, as the host shows it
  } else {
    const int index = static_cast<int>(cursor);
    if (cursors_[index] == 0) {
      static constexpr unsigned kShapes[] = {XC_left_ptr, XC_bottom_right_corner, XC_xterm,
                                             XC_hand2};
      cursors_[index] = XCreateFontCursor(display_, kShapes[index]);
    }
    XDefineCursor(display_, window_, cursors_[index]);
  }
  XFlush(display_);
  return previous;
}

void X11Window::TakeKeyFocus() {
  if (!IsOpen() || windowGone_ || keyFocus_) return;
  X11ErrorTrap trap(display_);
  int revert = 0;
  XGetInputFocus(display_, &focusBefore_, &revert);
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XFlush(display_);
  keyFocus_ = true;
}

void X11Window::ReleaseKeyFocus() {
  if (!keyFocus_) return;
  keyFocus_ = false;
  if (!IsOpen() || windowGone_) return;
  X11ErrorTrap trap(display_);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (focus == window_) {
    // Back where it was; a window that has gone since gives an error the trap takes, and the
    // focus then reverts to our parent by the revert rule.
    const Window back = focusBefore_ > PointerRoot ? focusBefore_ : parent_;
    XSetInputFocus(display_, back, RevertToParent, CurrentTime);
  }
  XFlush(display_);
}

float X11Window::ToLogical(int pixels) const {
  const float scale = graphics_.GetTotalScale();
  return scale > 0.f ? float(pixels) / scale : float(pixels);
}

}  // namespace tovik::gui
