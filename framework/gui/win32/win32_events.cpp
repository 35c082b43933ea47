// Window messages to the graphics context: paint, frame timer, pointer (capture while a button
// is down, double-clicks from CS_DBLCLKS, leave from TrackMouseEvent), wheel, keys, focus.
#include <windowsx.h>

#include "framework/gui/graphics.h"
#include "framework/gui/win32/win32_window.h"
#include "framework/steady_clock.h"

namespace tovik::gui {
namespace {

IMouseMod ModFromKeys(WPARAM keys, bool left, bool right) {
  return IMouseMod(left, right, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0,
                   GetKeyState(VK_MENU) < 0);
}

// The entry field's keys; printable characters come with WM_CHAR.
EKey KeyFromVirtualKey(WPARAM vk) {
  switch (vk) {
    case VK_BACK: return EKey::Backspace;
    case VK_DELETE: return EKey::Delete;
    case VK_LEFT: return EKey::Left;
    case VK_RIGHT: return EKey::Right;
    case VK_HOME: return EKey::Home;
    case VK_END: return EKey::End;
    case VK_RETURN: return EKey::Enter;
    case VK_ESCAPE: return EKey::Escape;
    default: return EKey::Other;
  }
}

}  // namespace

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->hwnd_ != hwnd) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

LRESULT Win32Window::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = hwnd_;
  switch (msg) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;  // the frame covers everything; no flash of a background
    case WM_TIMER:
      if (wParam == 1 && frameTick_) frameTick_();
      return 0;
    // Moved to a monitor of another scale. A child window hears it after its parent and asks
    // the system; a host may also pass its top-level window's message on, with the new DPI.
    case WM_DPICHANGED: OnDpiChanged(RatioOfDpi(LOWORD(wParam))); return 0;
    case WM_DPICHANGED_AFTERPARENT: OnDpiChanged(DpiRatio(hwnd)); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: OnButtonDown(msg, wParam, lParam); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: OnButtonUp(msg, wParam, lParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(wParam, lParam); return 0;
    case WM_MOUSELEAVE:
      tracking_ = false;
      if ((GetKeyState(VK_LBUTTON) | GetKeyState(VK_RBUTTON)) >= 0) graphics_.OnMouseOut();
      return 0;
    case WM_MOUSEWHEEL: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates here
      ScreenToClient(hwnd, &p);
      graphics_.OnMouseWheel(ToLogical(p.x), ToLogical(p.y),
                             ModFromKeys(GET_KEYSTATE_WPARAM(wParam), false, false),
                             float(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Someone else took the capture (ours ends with our own ReleaseCapture, flag cleared
      // first): the press ends as a release.
      if (capturing_) {
        capturing_ = false;
        graphics_.OnCaptureLost();
      }
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(CursorFor(cursor_));
        return TRUE;
      }
      break;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;  // hosts with dialog parents keep no key from us
    case WM_KEYDOWN:
    case WM_CHAR:
      if (OnKey(msg, wParam)) return 0;
      // Not ours (no entry field open): the host's window gets it, as if we were not there.
      if (parent_ != nullptr && IsWindow(parent_)) return SendMessageW(parent_, msg, wParam, lParam);
      break;
    case WM_KILLFOCUS:
      keyFocus_ = false;
      graphics_.OnFocusLost();
      return 0;
    case WM_DESTROY:
      // The host destroyed its window, and ours with it.
      if (frameTimer_) KillTimer(hwnd, 1);
      frameTimer_ = false;
      capturing_ = false;
      hwnd_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Win32Window::OnButtonDown(UINT msg, WPARAM wParam, LPARAM lParam) {
  const float x = ToLogical(GET_X_LPARAM(lParam)), y = ToLogical(GET_Y_LPARAM(lParam));
  // The keyboard focus comes with a click (the entry field and the DELTA check need it), and
  // the capture keeps a drag and its release ours outside the window.
  if (GetFocus() != hwnd_) SetFocus(hwnd_);
  if (!capturing_) {
    SetCapture(hwnd_);
    capturing_ = GetCapture() == hwnd_;
  }
  lastX_ = x;
  lastY_ = y;
  const bool left = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
  const IMouseMod mod = ModFromKeys(wParam, left, !left);
  if (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK)
    graphics_.OnMouseDblClick(x, y, mod);
  else
    graphics_.OnMouseDown(x, y, mod);
}

void Win32Window::OnButtonUp(UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool left = msg == WM_LBUTTONUP;
  graphics_.OnMouseUp(ToLogical(GET_X_LPARAM(lParam)), ToLogical(GET_Y_LPARAM(lParam)),
                      ModFromKeys(wParam, left, !left));
  if (hwnd_ != nullptr && capturing_ && (wParam & (MK_LBUTTON | MK_RBUTTON)) == 0) {
    capturing_ = false;
    ReleaseCapture();
  }
}

void Win32Window::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  const float x = ToLogical(GET_X_LPARAM(lParam)), y = ToLogical(GET_Y_LPARAM(lParam));
  const bool left = (wParam & MK_LBUTTON) != 0, right = (wParam & MK_RBUTTON) != 0;
  if (!tracking_) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
    tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  if (left || right)
    graphics_.OnMouseDrag(x, y, x - lastX_, y - lastY_, ModFromKeys(wParam, left, right));
  else
    graphics_.OnMouseOver(x, y, ModFromKeys(wParam, false, false), steadySeconds());
  lastX_ = x;
  lastY_ = y;
}

bool Win32Window::OnKey(UINT msg, WPARAM wParam) {
  IKeyPress key;
  if (msg == WM_CHAR) {
    // Controls came as WM_KEYDOWN; while the field is open nothing typed goes to the host.
    if (wParam < 0x20 || wParam >= 0x7f) return graphics_.IsTextEntryOpen();
    key.key = EKey::Char;
    key.ch = static_cast<char>(wParam);
  } else {
    key.key = KeyFromVirtualKey(wParam);
    if (key.key == EKey::Other) return graphics_.IsTextEntryOpen();
  }
  return graphics_.OnKeyDown(key);
}

}  // namespace tovik::gui
