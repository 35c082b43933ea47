// The window's copy of a frame, read back from the X server: through shared memory where the
// server attaches our segment, with plain image requests where it refuses the attach or has no
// MIT-SHM at all. Every way gives the frame's pixels, and no X error reaches the process's
// handler (whose default ends the host).
#include <gtest/gtest.h>  // before Xlib, whose macros clash with its names

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/gui/x11/x11_image.h"
#include "host/lib/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tovik::gui {
namespace {

int escapedErrors = 0;
int countError(Display*, XErrorEvent*) {
  ++escapedErrors;
  return 0;
}

// The drawable's pixels as 0x00RRGGBB words.
std::vector<std::uint32_t> ReadBack(Display* display, Drawable d, int w, int h) {
  XImage* image = XGetImage(display, d, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  std::vector<std::uint32_t> out;
  if (image == nullptr) return out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(std::uint32_t(XGetPixel(image, x, y)) & 0xffffffu);
  XDestroyImage(image);
  return out;
}

TEST(X11ImageUploader, EveryWayToTheServerGivesTheFramesPixels) {
  struct Case {
    const char* what;
    std::vector<std::string> serverOptions;
    bool spoilAttach;
    bool shared;  // the copy ends up in shared memory
  };
  const Case cases[] = {
      {"shared memory", {}, false, true},
      {"attach refused", {}, true, false},
      {"no MIT-SHM on the server", {"-extension", "MIT-SHM"}, false, false},
  };
  constexpr int kW = 61, kH = 37;
  std::vector<std::uint32_t> frame(std::size_t(kW) * kH);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = 0xff000000u | std::uint32_t(i * 2654435761u >> 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::PrivateXServer server(200, 100, c.serverOptions);
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    escapedErrors = 0;
    const XErrorHandler previous = XSetErrorHandler(countError);
    const int screen = DefaultScreen(display);
    const Pixmap target = XCreatePixmap(display, RootWindow(display, screen), kW, kH, 24);
    const GC gc = XCreateGC(display, target, 0, nullptr);
    {
      X11ImageUploader uploader;
      uploader.Configure(display, DefaultVisual(display, screen), 24);
      if (c.spoilAttach) uploader.SpoilNextAttach();
      std::vector<std::uint32_t> pixels = frame;
      const auto* bytes = reinterpret_cast<const unsigned char*>(pixels.data());
      uploader.Put(target, gc, bytes, kW, kH, kW * 4, {0, 0, kW, kH});
      EXPECT_EQ(uploader.UsesSharedMemory(), c.shared);
      // Then only a changed rectangle, as frames send them; the rest must stay.
      for (int y = 5; y < 20; ++y)
        for (int x = 7; x < 30; ++x) pixels[std::size_t(y) * kW + x] ^= 0x00ffffffu;
      uploader.Put(target, gc, bytes, kW, kH, kW * 4, {7, 5, 23, 15});
      XSync(display, False);
      std::vector<std::uint32_t> expected;
      for (std::uint32_t p : pixels) expected.push_back(p & 0xffffffu);
      EXPECT_EQ(ReadBack(display, target, kW, kH), expected);
      uploader.Release(true);
    }
    XFreeGC(display, gc);
    XFreePixmap(display, target);
    XSync(display, False);
    EXPECT_EQ(escapedErrors, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
  }
}

}  // namespace
}  // namespace tovik::gui
