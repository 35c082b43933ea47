// X requests the editor tests make on a connection of their own, behind a header free of
// Xlib's macros.
#pragma once

struct _XDisplay;

namespace tovik::test {

class XProbe {
 public:
  XProbe();  // connects to DISPLAY
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  // Destroys any client's window, as a host tearing down its parent would.
  void destroyWindow(unsigned long window);
  // Maps a window of another "application" and gives it the keyboard focus.
  void focusAnotherWindow();

 private:
  _XDisplay* display_;
  unsigned long other_ = 0;
};

}  // namespace tovik::test
