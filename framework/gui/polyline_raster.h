#pragma once
// A fast antialiased polyline for dense curves (the spectrum's 2 x 2047 segments), drawn
// straight into premultiplied ARGB32 pixels: Cairo strokes each short segment at a few
// microseconds, which a curve of thousands of them cannot afford at 30 frames a second.

#include <cstdint>
#include <vector>

#include "framework/gui/geometry.h"

namespace tovik::gui {

// Kept by the caller between calls, so drawing allocates only while a curve grows.
struct PolylineScratch {
  std::vector<float> nearest;  // per pixel the smallest squared distance; all "far" between calls
  std::vector<int> left, right;         // per row of the box: the span written
};

// Joins the n points (device pixels) with lines `width` device pixels wide, with round joins
// and caps. Each pixel takes the union's coverage once (joins are not blended twice) and is
// blended over with the colour's own alpha. Nothing outside `clip` is touched.
void RasterisePolyline(std::uint32_t* pixels, int strideBytes, PixelBox clip, const float* xs,
                       const float* ys, int n, float width, const IColor& colour,
                       PolylineScratch& scratch);

}  // namespace tovik::gui
