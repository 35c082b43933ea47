/*
 * Tests BitmapCache, which resamples a source region of an ARGB bitmap into a Cairo image surface
 * of a requested pixel size and keeps those surfaces while their bytes fit a budget. A repeated
 * request for the same image, region and size returns the stored surface without resampling, each
 * new size resamples once, and entries are dropped to stay within the budget. A region samples
 * only its own pixels.
 */
#include "framework/gui/bitmap_cache.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovik::gui {
namespace {

// A single colour everywhere means any correct resampling must return exactly that colour.
std::shared_ptr<const BitmapData> Solid(int w, int h, std::uint32_t argb) {
  auto d = std::make_shared<BitmapData>();
  d->width = w;
  d->height = h;
  d->pixels.assign(std::size_t(w) * std::size_t(h), argb);
  return d;
}

// The flush makes Cairo finish pending work before memory is read directly; rows are stride bytes
// apart, which may exceed width times 4.
std::uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* p = cairo_image_surface_get_data(s);
  return *reinterpret_cast<const std::uint32_t*>(p + y * cairo_image_surface_get_stride(s) + x * 4);
}

TEST(BitmapCache, ResamplesOncePerSizeAndKeepsWithinItsBudget) {
  const auto img = Solid(1000, 1000, 0xff336699u);
  // 100 * 100 * 4 * 2 = 80000 bytes, two 100 x 100 ARGB surfaces.
  BitmapCache cache(100 * 100 * 4 * 2);  // room for two 100 x 100 images
  cairo_surface_t* a = cache.Scaled(img, {0, 0, 1000, 1000}, 100, 100);
  EXPECT_EQ(cache.Scaled(img, {0, 0, 1000, 1000}, 100, 100), a);  // every later frame: a hit
  EXPECT_EQ(cache.Resamplings(), 1);
  cache.Scaled(img, {0, 0, 1000, 1000}, 99, 99);
  cache.Scaled(img, {0, 0, 1000, 1000}, 98, 98);
  // Sizes 99 and 98 are new keys and resample, bringing the count to 3, while the budget lets only
  // two surfaces stay.
  EXPECT_EQ(cache.Resamplings(), 3);
  EXPECT_LE(cache.Bytes(), std::size_t(100 * 100 * 4 * 2));
  EXPECT_EQ(cache.ScaledCount(), 2);
  EXPECT_EQ(PixelAt(cache.Scaled(img, {0, 0, 1000, 1000}, 98, 98), 50, 50), 0xff336699u);
}

TEST(BitmapCache, ARegionTakesOnlyItsOwnPixels) {
  // Left half white, right half transparent; the right half resampled stays transparent.
  auto d = std::make_shared<BitmapData>();
  d->width = 800;
  d->height = 100;
  d->pixels.resize(800 * 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 800; ++x) d->pixels[std::size_t(y * 800 + x)] = x < 400 ? 0xffffffffu : 0u;
  BitmapCache cache;
  // Had the filter reached past the region's left edge, white from x < 400 would bleed into the
  // first columns of the right half.
  cairo_surface_t* right = cache.Scaled(d, {400, 0, 400, 100}, 37, 9);
  cairo_surface_t* left = cache.Scaled(d, {0, 0, 400, 100}, 37, 9);
  for (int x = 0; x < 37; ++x) {
    EXPECT_EQ(PixelAt(right, x, 4), 0u) << x;
    EXPECT_EQ(PixelAt(left, x, 4), 0xffffffffu) << x;
  }
}

}  // namespace
}  // namespace tovik::gui
