#include "framework/gui/win32/win32_window.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "framework/gui/graphics.h"

namespace tovik::gui {
namespace {

constexpr UINT_PTR kFrameTimerId = 1;

HINSTANCE ModuleOfThisCode() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModuleOfThisCode), &module);
  return module;
}

}  // namespace

std::unique_ptr<IPlatformWindow> CreatePlatformWindow(IGraphics& graphics) {
  return std::make_unique<Win32Window>(graphics);
}

bool Win32Window::Open(std::uintptr_t parent, int width, int height) {
  Close();
  const HWND parentWindow = reinterpret_cast<HWND>(parent);
  if (parentWindow == nullptr || !IsWindow(parentWindow) || width <= 0 || height <= 0)
    return false;
  // The class belongs to the module whose code runs it: its window procedure lives there.
  instance_ = ModuleOfThisCode();
  std::swprintf(className_, std::size(className_), L"TovikEditor_%p",
                static_cast<void*>(instance_));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &Win32Window::WindowProc;
  wc.hInstance = instance_;
  wc.hCursor = CursorFor(ECursor::Arrow);
  wc.lpszClassName = className_;
  // Registered by every open (an editor already open has registered it; that failure is fine).
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

  parent_ = parentWindow;
  width_ = width;
  height_ = height;
  openingScale_ = DpiRatio(parentWindow);
  hwnd_ = CreateWindowExW(0, className_, L"Tovik", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                          width, height, parentWindow, nullptr, instance_, this);
  if (hwnd_ == nullptr) {
    UnregisterClassW(className_, instance_);
    return false;
  }
  queriedRatio_ = dpiRatio_ = DpiRatio(hwnd_);
  return true;
}

void Win32Window::Close() {
  if (hwnd_ != nullptr) {
    if (frameTimer_) KillTimer(hwnd_, kFrameTimerId);
    if (keyFocus_) ReleaseKeyFocus();
    if (capturing_) {
      capturing_ = false;  // no capture-lost call into a context that is going away
      ReleaseCapture();
    }
    const HWND window = hwnd_;
    hwnd_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  // Fails while another editor of this module still has a window of the class; the last one
  // to close removes it, so an unloaded module leaves no class behind.
  if (instance_ != nullptr && className_[0] != 0) UnregisterClassW(className_, instance_);
  frameTimer_ = false;
  frameTick_ = nullptr;
  tracking_ = false;
  cursor_ = ECursor::Arrow;
}

void Win32Window::Resize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  if (hwnd_ == nullptr) return;
  SetWindowPos(hwnd_, nullptr, 0, 0, width, height,
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void Win32Window::Blit(HDC dc, int x0, int y0, int x1, int y1) {
  const ICanvas* canvas = graphics_.GetCanvas();
  if (canvas == nullptr) return;
  int w = 0, h = 0, stride = 0;
  const unsigned char* pixels = canvas->Pixels(&w, &h, &stride);
  if (pixels == nullptr || stride <= 0) return;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min({x1, w, width_});
  y1 = std::min({y1, h, height_});
  if (x1 <= x0 || y1 <= y0) return;
  // Premultiplied ARGB32 in memory is B, G, R, A: a 32-bit DIB as it is. Only the rows of the
  // rectangle, as a top-down DIB starting at its first row, so no bottom-up origin is involved.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = stride / 4;
  info.bmiHeader.biHeight = -(y1 - y0);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x0, y0, DWORD(x1 - x0), DWORD(y1 - y0), x0, 0, 0, UINT(y1 - y0),
                    pixels + std::size_t(y0) * std::size_t(stride), &info, DIB_RGB_COLORS);
}

void Win32Window::Present(const IRECT& r) {
  if (hwnd_ == nullptr) return;
  HDC dc = GetDC(hwnd_);
  if (dc == nullptr) return;
  Blit(dc, int(std::floor(r.L)), int(std::floor(r.T)), int(std::ceil(r.R)), int(std::ceil(r.B)));
  ReleaseDC(hwnd_, dc);
}

void Win32Window::OnPaint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd_, &ps);
  const ICanvas* canvas = graphics_.GetCanvas();
  int w = 0, h = 0, stride = 0;
  const unsigned char* pixels = canvas != nullptr ? canvas->Pixels(&w, &h, &stride) : nullptr;
  if (dc != nullptr && pixels != nullptr && w == width_ && h == height_)
    Blit(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
  else
    graphics_.SetAllControlsDirty();  // no frame of this size yet: the next one paints all
  EndPaint(hwnd_, &ps);
}

bool Win32Window::StartFrameTimer(unsigned periodMs, std::function<void()> tick) {
  if (hwnd_ == nullptr) return false;
  frameTick_ = std::move(tick);
  frameTimer_ = SetTimer(hwnd_, kFrameTimerId, periodMs, nullptr) != 0;
  if (!frameTimer_) frameTick_ = nullptr;
  return frameTimer_;
}

HCURSOR Win32Window::CursorFor(ECursor cursor) {
  // IDC_ARROW, IDC_SIZENWSE, IDC_IBEAM, IDC_HAND, in ECursor's order.
  static constexpr WORD kIds[] = {32512, 32642, 32513, 32649};
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(kIds[static_cast<int>(cursor)]));
}

ECursor Win32Window::SetCursor(ECursor cursor) {
  const ECursor previous = cursor_;
  cursor_ = cursor;
  // Shown now when the pointer is over us; WM_SETCURSOR keeps it while it moves.
  POINT p{};
  if (hwnd_ != nullptr && GetCursorPos(&p) && WindowFromPoint(p) == hwnd_) {
    ::SetCursor(CursorFor(cursor));
  }
  return previous;
}

void Win32Window::TakeKeyFocus() {
  if (hwnd_ == nullptr || keyFocus_) return;
  focusBefore_ = SetFocus(hwnd_);
  keyFocus_ = true;
}

void Win32Window::ReleaseKeyFocus() {
  if (!keyFocus_) return;
  keyFocus_ = false;
  if (hwnd_ == nullptr || GetFocus() != hwnd_) return;
  // Back where it was, or to the host's window when that one has gone since.
  SetFocus(focusBefore_ != nullptr && IsWindow(focusBefore_) ? focusBefore_ : parent_);
}

void Win32Window::OnDpiChanged(float ratio) {
  dpiRatio_ = ratio;
  queriedRatio_ = DpiRatio(hwnd_);
  if (frameTick_) frameTick_();
}

float Win32Window::OpeningScreenScale() const {
  // The first scale is the parent's ratio truncated to a whole number (1 at 150 %); the frames
  // then follow the exact ratio. Below 100 % the truncation would give 0: 1 then.
  return std::max(1.f, std::trunc(openingScale_));
}

float Win32Window::ToLogical(int pixels) const {
  const float scale = graphics_.GetTotalScale();
  return scale > 0.f ? float(pixels) / scale : float(pixels);
}

}  // namespace tovik::gui
