#pragma once
// Copies a rectangle of premultiplied ARGB32 pixels (the canvas's frame) into an X drawable of
// any TrueColor visual: 24-bit as it is, 32-bit ARGB made opaque, other layouts by their masks.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace tovik::gui {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

class X11ImageUploader {
 public:
  // The window's visual and depth.
  void Configure(Display* display, Visual* visual, int depth);

  // pixels: width x height, stride bytes per row. r is clipped to the image.
  void Put(Drawable target, GC gc, const unsigned char* pixels, int width, int height, int stride,
           PixelRect r);

 private:
  enum class Path { Direct, Opaque, Masks };

  Display* display_ = nullptr;
  Visual* visual_ = nullptr;
  int depth_ = 24;
  Path path_ = Path::Masks;
  std::vector<std::uint32_t> scratch_;
};

// ARGB32 (premultiplied) to a pixel value by the visual's channel masks. Exposed for tests.
unsigned long PixelForMasks(std::uint32_t argb, unsigned long red, unsigned long green,
                            unsigned long blue);

}  // namespace tovik::gui
