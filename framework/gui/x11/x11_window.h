#pragma once
// The editor's X11 window: a child of the host's window with the parent's visual, depth and
// colormap (hosts with 32-bit ARGB windows work too), on a Display connection of its own.
// It shows the canvas's frame, turns X events into the graphics context's pointer and key
// calls in logical units, and answers the DELTA release check.
//
// Main thread only. Every Xlib call runs inside an X11ErrorTrap: X errors (the parent destroyed
// before us, a lost server) never reach the host's handlers or end its process.

#include <X11/Xlib.h>

#include "framework/gui/platform_window.h"
#include "framework/gui/x11/x11_image.h"

namespace tovik::gui {

class X11Window final : public IPlatformWindow {
 public:
  explicit X11Window(IGraphics& graphics) : graphics_(graphics) {}
  ~X11Window() override { Close(); }

  bool Open(std::uintptr_t parent, int width, int height) override;
  void Close() override;
  bool IsOpen() const override { return display_ != nullptr && window_ != 0 && !dead_; }
  std::uintptr_t NativeHandle() const override { return window_; }

  void Resize(int width, int height) override;
  void Present(const IRECT& devicePixels) override;

  bool ProcessEvents() override;
  bool ProcessQueuedEvents() override;
  int EventFd() const override;

  ECursor SetCursor(ECursor cursor) override;
  void TakeKeyFocus() override;
  void ReleaseKeyFocus() override;

  float SystemScreenScale() const override { return systemScale_; }
  bool HoldStillValid() const override;

 private:
  void HandleEvent(XEvent& event);
  void OnButtonPress(const XButtonEvent& e);
  void OnButtonRelease(const XButtonEvent& e);
  void OnMotion(const XMotionEvent& e);
  void CoalesceMotion(XEvent& event);
  void PresentExposed();
  void ReadSystemScale();
  void LoseCapture();
  // The ancestor of w whose parent is the root (the host's top-level or its frame), or 0.
  Window TopLevelOf(Window w) const;
  float ToLogical(int pixels) const;

  IGraphics& graphics_;
  Display* display_ = nullptr;
  Window window_ = 0;
  Window parent_ = 0;
  Window root_ = 0;
  GC gc_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool dead_ = false;           // the server connection broke
  bool windowGone_ = false;     // destroyed with its parent
  X11ImageUploader uploader_;
  PixelRect exposed_;
  bool haveExposed_ = false;

  // Pointer: the grab taken on a press, double-click detection, drag deltas.
  bool grabbed_ = false;
  Time lastPressTime_ = 0;
  int lastPressX_ = 0, lastPressY_ = 0;
  unsigned lastPressButton_ = 0;
  bool lastPressWasDouble_ = false;
  float lastX_ = 0.f, lastY_ = 0.f;

  ECursor cursor_ = ECursor::Arrow;
  Cursor cursors_[4] = {};

  bool keyFocus_ = false;
  Window focusBefore_ = 0;

  Atom resourceManager_ = 0;
  Atom netActiveWindow_ = 0;
  float systemScale_ = 0.f;
};

}  // namespace tovik::gui
