/*
 * Stands in for the platform window: it records the size from Open and Resize, the cursor, key
 * focus and each presented rectangle. Tests read these public fields directly. Event processing
 * reports nothing.
 */
#pragma once
// A platform window for tests: records sizes, cursors and key focus.

#include <vector>

#include "framework/gui/platform_window.h"

namespace tovik::gui::testing {

class FakeWindow : public IPlatformWindow {
 public:
  bool Open(std::uintptr_t, int w, int h) override {
    open = true;
    width = w;
    height = h;
    return true;
  }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  std::uintptr_t NativeHandle() const override { return 1; }
  void Resize(int w, int h) override {
    width = w;
    height = h;
  }
  void Present(const IRECT& r) override { presented.push_back(r); }
  bool ProcessEvents() override { return false; }
  int EventFd() const override { return -1; }
  // Returns the cursor being replaced and stores the new one for tests to read.
  ECursor SetCursor(ECursor c) override {
    const ECursor previous = cursor;
    cursor = c;
    return previous;
  }
  void TakeKeyFocus() override { keyFocus = true; }
  void ReleaseKeyFocus() override { keyFocus = false; }
  float SystemScreenScale() const override { return 0.f; }
  bool HoldStillValid() const override { return false; }

  bool open = false;
  int width = 0, height = 0;
  ECursor cursor = ECursor::Arrow;
  bool keyFocus = false;
  // Every rectangle passed to Present, in call order.
  std::vector<IRECT> presented;
};

}  // namespace tovik::gui::testing
