#pragma once
// The native window the editor draws into, behind a small interface so that the graphics
// context stays free of X11 (and later Win32). The window turns native events into the
// graphics context's mouse and key calls, in logical units.

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/gui/geometry.h"
#include "framework/gui/mouse.h"

namespace tovik::gui {

class IGraphics;

class IPlatformWindow {
 public:
  virtual ~IPlatformWindow() = default;

  // Creates the child window inside the host's window (an X11 Window id or an HWND) at the
  // given physical size. False on failure (nothing is left open then).
  virtual bool Open(std::uintptr_t parent, int width, int height) = 0;
  // Destroys the child window; safe when the parent is already gone.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual std::uintptr_t NativeHandle() const = 0;

  virtual void Resize(int width, int height) = 0;
  // Copies the device-pixel rectangle r of the canvas's finished frame to the window.
  virtual void Present(const IRECT& devicePixels) = 0;

  // Handles every pending native event (expose, pointer, keys, focus); true if there was one.
  // Main thread.
  virtual bool ProcessEvents() = 0;
  // Handles only the events already read from the connection, without asking it for more:
  // for ticks between the ones the connection's own readiness brings.
  virtual bool ProcessQueuedEvents() { return ProcessEvents(); }
  // File descriptor to watch for events, or -1 when the platform has none.
  virtual int EventFd() const = 0;

  // Returns the previous shape.
  virtual ECursor SetCursor(ECursor cursor) = 0;
  // Keyboard focus for the entry field while it is open.
  virtual void TakeKeyFocus() = 0;
  virtual void ReleaseKeyFocus() = 0;

  // The screen scale the system reports for this window (1.0 = 96 DPI), or 0 when unknown.
  virtual float SystemScreenScale() const = 0;
  // The screen scale an editor starts with right after Open (Win32 starts at the parent's
  // ratio truncated to a whole number; frames then follow SystemScreenScale).
  virtual float OpeningScreenScale() const { return SystemScreenScale(); }

  // Windows that receive timer messages of their own (Win32) pace the frames themselves: true
  // when `tick` runs every periodMs on this thread until Close. False asks the binding to use
  // the host's timer instead.
  virtual bool StartFrameTimer(unsigned /*periodMs*/, std::function<void()> /*tick*/) {
    return false;
  }

  // The DELTA release check: true only while the editor's top-level window is the active one,
  // the keyboard focus is within that top-level window, the primary button is down and this
  // window holds the pointer capture it took on the press.
  virtual bool HoldStillValid() const = 0;
};

// The platform's window for a graphics context (X11 on Linux, Win32 on Windows).
std::unique_ptr<IPlatformWindow> CreatePlatformWindow(IGraphics& graphics);

}  // namespace tovik::gui
