#include "framework/gui/x11/x11_image.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

namespace tovik::gui {
namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// An 8-bit channel scaled into a mask of any width and position.
unsigned long Channel(std::uint32_t value8, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long max = mask >> shift;
  return ((value8 * max + 127) / 255) << shift;
}

}  // namespace

unsigned long PixelForMasks(std::uint32_t argb, unsigned long red, unsigned long green,
                            unsigned long blue) {
  return Channel((argb >> 16) & 0xff, red) | Channel((argb >> 8) & 0xff, green) |
         Channel(argb & 0xff, blue);
}

void X11ImageUploader::Configure(Display* display, Visual* visual, int depth) {
  display_ = display;
  visual_ = visual;
  depth_ = depth;
  // What bits per pixel the server uses for this depth decides whether our words fit as they are.
  int bitsPerPixel = 0;
  int count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) bitsPerPixel = formats[i].bits_per_pixel;
    XFree(formats);
  }
  const bool argbMasks = visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
                         visual->blue_mask == 0xff;
  const bool nativeOrder = (ImageByteOrder(display) == LSBFirst) == kLittleEndian;
  if (argbMasks && bitsPerPixel == 32 && nativeOrder && depth == 24)
    path_ = Path::Direct;
  else if (argbMasks && bitsPerPixel == 32 && nativeOrder && depth == 32)
    path_ = Path::Opaque;
  else
    path_ = Path::Masks;
}

void X11ImageUploader::Put(Drawable target, GC gc, const unsigned char* pixels, int width,
                           int height, int stride, PixelRect r) {
  if (display_ == nullptr || pixels == nullptr) return;
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
  if (x1 <= x0 || y1 <= y0) return;
  const int w = x1 - x0, h = y1 - y0;

  if (path_ == Path::Direct) {
    // The frame itself, no copy: XPutImage reads the rectangle out of it.
    XImage* image = XCreateImage(display_, visual_, depth_, ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<unsigned char*>(pixels)),
                                 width, height, 32, stride);
    if (image == nullptr) return;
    XPutImage(display_, target, gc, image, x0, y0, x0, y0, w, h);
    image->data = nullptr;  // not ours to free
    XDestroyImage(image);
    return;
  }

  scratch_.resize(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y0 + y) * stride);
    std::uint32_t* out = scratch_.data() + std::size_t(y) * w;
    if (path_ == Path::Opaque) {
      // Premultiplied colour over black is the colour itself, with full alpha: compositors show
      // the editor opaque whatever the canvas left in the alpha channel.
      for (int x = 0; x < w; ++x) out[x] = row[x0 + x] | 0xff000000u;
    }
  }
  XImage* image = XCreateImage(display_, visual_, depth_, ZPixmap, 0,
                               reinterpret_cast<char*>(scratch_.data()), w, h, 32, 0);
  if (image == nullptr) return;
  if (path_ == Path::Masks) {
    // Any other TrueColor layout (16-bit, BGR, other byte order): the slow, general way.
    for (int y = 0; y < h; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y0 + y) * stride);
      for (int x = 0; x < w; ++x)
        XPutPixel(image, x, y,
                  PixelForMasks(row[x0 + x], visual_->red_mask, visual_->green_mask,
                                visual_->blue_mask));
    }
  }
  XPutImage(display_, target, gc, image, 0, 0, x0, y0, w, h);
  image->data = nullptr;
  XDestroyImage(image);
}

}  // namespace tovik::gui
