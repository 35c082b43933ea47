#pragma once
// The editor's Win32 window: a child of the host's HWND, of a window class with CS_DBLCLKS whose
// name is unique to the module that registers it (two plug-in builds in one host never share a
// window procedure). It shows the canvas's frame with SetDIBitsToDevice, paces the frames with
// its own WM_TIMER, turns mouse and key messages into the graphics context's calls in logical
// units (SetCapture while a button is down, TrackMouseEvent for the leave), and answers the
// DELTA release check with the Win32 queries.
//
// Main thread only: the thread whose message loop serves the host's window.

#include <windows.h>

#include "framework/gui/platform_window.h"

namespace tovik::gui {

class Win32Window final : public IPlatformWindow {
 public:
  explicit Win32Window(IGraphics& graphics) : graphics_(graphics) {}
  ~Win32Window() override { Close(); }

  bool Open(std::uintptr_t parent, int width, int height) override;
  void Close() override;
  bool IsOpen() const override { return hwnd_ != nullptr; }
  std::uintptr_t NativeHandle() const override { return reinterpret_cast<std::uintptr_t>(hwnd_); }

  void Resize(int width, int height) override;
  void Present(const IRECT& devicePixels) override;

  // Messages reach the window procedure through the host's message loop.
  bool ProcessEvents() override { return false; }
  int EventFd() const override { return -1; }

  ECursor SetCursor(ECursor cursor) override;
  void TakeKeyFocus() override;
  void ReleaseKeyFocus() override;

  // The window's DPI ratio: the latest of a DPI message and a change of the system's answer.
  float SystemScreenScale() const override;
  float OpeningScreenScale() const override;
  bool StartFrameTimer(unsigned periodMs, std::function<void()> tick) override;
  bool HoldStillValid() const override;

  // DPI / 96 of a window from "GetDpiForWindow" (looked up in user32.dll at run time); exactly
  // 1 at 96 DPI, without the function, or for no window.
  static float DpiRatio(HWND window);
  // DPI / 96; exactly 1 at 96 and for 0.
  static float RatioOfDpi(UINT dpi);
  // The system's cursor for a shape.
  static HCURSOR CursorFor(ECursor cursor);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnButtonDown(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnButtonUp(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnMouseMove(WPARAM wParam, LPARAM lParam);
  bool OnKey(UINT msg, WPARAM wParam);
  void OnPaint();
  // A DPI message: the new ratio takes effect at once, by the frame's rules (not while the host
  // sets the scale or a drag is on; those frames pick it up later).
  void OnDpiChanged(float ratio);
  // Copies the rectangle of the canvas's frame (device pixels, clipped) to dc.
  void Blit(HDC dc, int x0, int y0, int x1, int y1);
  float ToLogical(int pixels) const;

  IGraphics& graphics_;
  HWND hwnd_ = nullptr;
  HWND parent_ = nullptr;
  HINSTANCE instance_ = nullptr;
  wchar_t className_[64] = {};
  int width_ = 0;
  int height_ = 0;
  float openingScale_ = 1.f;
  // What the window knows of its DPI, and the system's last answer: a message can tell of a
  // new DPI before (or without) the system's per-window answer changing.
  mutable float dpiRatio_ = 1.f;
  mutable float queriedRatio_ = 1.f;

  std::function<void()> frameTick_;
  bool frameTimer_ = false;

  bool capturing_ = false;   // our SetCapture, taken on a press
  bool tracking_ = false;    // TrackMouseEvent asked for the leave
  float lastX_ = 0.f, lastY_ = 0.f;

  ECursor cursor_ = ECursor::Arrow;
  bool keyFocus_ = false;
  HWND focusBefore_ = nullptr;
};

}  // namespace tovik::gui
