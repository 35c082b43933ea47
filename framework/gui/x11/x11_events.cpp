// X events to the graphics context: pointer (with the grab that keeps a drag ours outside the
// window, and double-click detection), wheel, keys, focus, exposure.
#include <X11/Xutil.h>

#include <cstdlib>

#include "framework/gui/graphics.h"
#include "framework/gui/x11/x11_error_trap.h"
#include "framework/gui/x11/x11_keys.h"
#include "framework/gui/x11/x11_window.h"
#include "framework/steady_clock.h"

namespace tovik::gui {
namespace {

constexpr Time kDoubleClickMs = static_cast<Time>(kDoubleClickSeconds * 1000.0);
constexpr int kDoubleClickPixels = 4;
constexpr unsigned kButtonsMask = Button1Mask | Button2Mask | Button3Mask;

IMouseMod ModFromState(unsigned state, bool left, bool right) {
  return IMouseMod(left, right, (state & ShiftMask) != 0, (state & ControlMask) != 0,
                   (state & Mod1Mask) != 0);
}

unsigned MaskOfButton(unsigned button) {
  switch (button) {
    case 1: return Button1Mask;
    case 2: return Button2Mask;
    case 3: return Button3Mask;
    default: return 0;
  }
}

}  // namespace

bool X11Window::ProcessEvents() {
  if (!IsOpen()) return false;
  X11ErrorTrap trap(display_);
  // XPending reads what the server sent without blocking; the host's fd watch or our timer
  // brings us here.
  bool any = false;
  while (!dead_ && XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (uploader_.TakeCompletion(event)) continue;  // our own frame, not the user's doing
    any = true;
    if (event.type == MotionNotify) CoalesceMotion(event);
    HandleEvent(event);
    if (display_ == nullptr) return true;
  }
  PresentExposed();
  return any;
}

bool X11Window::ProcessQueuedEvents() {
  if (!IsOpen()) return false;
  X11ErrorTrap trap(display_);
  bool any = false;
  while (!dead_ && XEventsQueued(display_, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (uploader_.TakeCompletion(event)) continue;  // our own frame, not the user's doing
    any = true;
    if (event.type == MotionNotify) CoalesceMotion(event);
    HandleEvent(event);
    if (display_ == nullptr) return true;
  }
  PresentExposed();
  return any;
}

void X11Window::CoalesceMotion(XEvent& event) {
  // Only the latest position of a run of moves matters; handling each would lag behind a fast
  // drag that redraws.
  while (XEventsQueued(display_, QueuedAlready) > 0) {
    XEvent next;
    XPeekEvent(display_, &next);
    if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window ||
        next.xmotion.state != event.xmotion.state)
      break;
    XNextEvent(display_, &event);
  }
}

void X11Window::HandleEvent(XEvent& event) {
  if (event.xany.window == root_) {
    if (event.type == PropertyNotify && event.xproperty.atom == resourceManager_)
      ReadSystemScale();
    return;
  }
  if (event.xany.window != window_) return;
  switch (event.type) {
    case Expose: {
      const PixelRect r{event.xexpose.x, event.xexpose.y, event.xexpose.width,
                        event.xexpose.height};
      if (!haveExposed_) {
        exposed_ = r;
      } else {
        const int x0 = std::min(exposed_.x, r.x), y0 = std::min(exposed_.y, r.y);
        const int x1 = std::max(exposed_.x + exposed_.w, r.x + r.w);
        const int y1 = std::max(exposed_.y + exposed_.h, r.y + r.h);
        exposed_ = {x0, y0, x1 - x0, y1 - y0};
      }
      haveExposed_ = true;
      break;
    }
    case ButtonPress: OnButtonPress(event.xbutton); break;
    case ButtonRelease: OnButtonRelease(event.xbutton); break;
    case MotionNotify: OnMotion(event.xmotion); break;
    case EnterNotify:
      if (event.xcrossing.mode == NotifyUngrab && grabbed_) LoseCapture();
      if ((event.xcrossing.state & kButtonsMask) == 0)
        graphics_.OnMouseOver(ToLogical(event.xcrossing.x), ToLogical(event.xcrossing.y),
                              ModFromState(event.xcrossing.state, false, false), steadySeconds());
      break;
    case LeaveNotify:
      if (event.xcrossing.mode == NotifyUngrab && grabbed_) LoseCapture();
      if (event.xcrossing.mode == NotifyNormal && (event.xcrossing.state & kButtonsMask) == 0)
        graphics_.OnMouseOut();
      break;
    case KeyPress: {
      char text[8] = {};
      KeySym sym = NoSymbol;
      const int n = XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
      graphics_.OnKeyDown(KeyFromKeysym(sym, text, n));
      break;
    }
    case FocusOut:
      // NotifyPointer only says the pointer is in us while the focus leaves PointerRoot or a
      // window above ours, such as the host's (as it does when we take it for the entry
      // field); the focus was never ours.
      if (event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer &&
          event.xfocus.mode != NotifyGrab) {
        keyFocus_ = false;
        graphics_.OnFocusLost();
      }
      break;
    case DestroyNotify:
      // The host destroyed our parent, and with it this window and our grab: no release will
      // come, so a press under way ends now.
      windowGone_ = true;
      if (grabbed_) LoseCapture();
      break;
    case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
    default: break;
  }
}

void X11Window::OnButtonPress(const XButtonEvent& e) {
  const float x = ToLogical(e.x), y = ToLogical(e.y);
  if (e.button == Button4 || e.button == Button5) {
    graphics_.OnMouseWheel(x, y, ModFromState(e.state, false, false),
                           e.button == Button4 ? 1.f : -1.f);
    return;
  }
  if (e.button != Button1 && e.button != Button3) return;
  // Our own grab, so that drag and release reach us outside the window and the DELTA check
  // can tell that the press is still ours.
  if (!grabbed_) {
    grabbed_ = XGrabPointer(display_, window_, False,
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                            GrabModeAsync, None, None, e.time) == GrabSuccess;
  }
  const bool doubleClick = !lastPressWasDouble_ && e.button == lastPressButton_ &&
                           e.time - lastPressTime_ <= kDoubleClickMs &&
                           std::abs(e.x - lastPressX_) <= kDoubleClickPixels &&
                           std::abs(e.y - lastPressY_) <= kDoubleClickPixels;
  lastPressTime_ = e.time;
  lastPressX_ = e.x;
  lastPressY_ = e.y;
  lastPressButton_ = e.button;
  lastPressWasDouble_ = doubleClick;
  lastX_ = x;
  lastY_ = y;
  const IMouseMod mod = ModFromState(e.state, e.button == Button1, e.button == Button3);
  if (doubleClick)
    graphics_.OnMouseDblClick(x, y, mod);
  else
    graphics_.OnMouseDown(x, y, mod);
}

void X11Window::OnButtonRelease(const XButtonEvent& e) {
  if (e.button != Button1 && e.button != Button3) return;
  graphics_.OnMouseUp(ToLogical(e.x), ToLogical(e.y),
                      ModFromState(e.state, e.button == Button1, e.button == Button3));
  if (display_ != nullptr && grabbed_ && (e.state & kButtonsMask & ~MaskOfButton(e.button)) == 0) {
    XUngrabPointer(display_, e.time);
    XFlush(display_);
    grabbed_ = false;
  }
}

void X11Window::OnMotion(const XMotionEvent& e) {
  const float x = ToLogical(e.x), y = ToLogical(e.y);
  const bool left = (e.state & Button1Mask) != 0, right = (e.state & Button3Mask) != 0;
  if (left || right)
    graphics_.OnMouseDrag(x, y, x - lastX_, y - lastY_, ModFromState(e.state, left, right));
  else
    graphics_.OnMouseOver(x, y, ModFromState(e.state, false, false), steadySeconds());
  lastX_ = x;
  lastY_ = y;
}

void X11Window::LoseCapture() {
  grabbed_ = false;
  graphics_.OnCaptureLost();
}

}  // namespace tovik::gui
