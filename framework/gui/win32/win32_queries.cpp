// What the editor asks Windows about its surroundings: the DPI ratio and the DELTA release check.
#include "framework/gui/win32/win32_window.h"

namespace tovik::gui {

float Win32Window::DpiRatio(HWND window) {
  // Looked up by name: systems before Windows 10 1607 have no per-window DPI.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpi = [] {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
                                   GetProcAddress(user32, "GetDpiForWindow")))
                             : nullptr;
  }();
  if (getDpi == nullptr || window == nullptr) return 1.f;
  return RatioOfDpi(getDpi(window));
}

float Win32Window::RatioOfDpi(UINT dpi) {
  if (dpi == 0 || dpi == 96) return 1.f;
  return float(dpi) / 96.f;
}

float Win32Window::SystemScreenScale() const {
  const float queried = DpiRatio(hwnd_);
  if (queried != queriedRatio_) {
    queriedRatio_ = queried;
    dpiRatio_ = queried;
  }
  return dpiRatio_;
}

bool Win32Window::HoldStillValid() const {
  const HWND h = hwnd_;
  if (h == nullptr) return false;
  // Our top-level window is the one in front.
  const HWND foreground = GetForegroundWindow();
  if (foreground == nullptr || GetAncestor(foreground, GA_ROOT) != GetAncestor(h, GA_ROOT))
    return false;
  // The keyboard focus is ours or a child's.
  const HWND focus = GetFocus();
  if (focus != h && (focus == nullptr || !IsChild(h, focus))) return false;
  // The left button is down right now.
  if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0) return false;
  // The capture is ours or a child's (none fails).
  const HWND capture = GetCapture();
  return capture == h || (capture != nullptr && IsChild(h, capture));
}

}  // namespace tovik::gui
