#include "framework/gui/polyline_raster.h"

#include <algorithm>
#include <cmath>

namespace tovik::gui {

void RasterisePolyline(std::uint32_t* pixels, int strideBytes, PixelBox clip, const float* xs,
                       const float* ys, int n, float width, const IColor& colour,
                       PolylineScratch& scratch) {
  if (n < 2 || width <= 0.f || colour.A <= 0) return;
  // A pixel is fully covered within half the width of the centre line, and the edge fades out
  // over one pixel.
  const float half = 0.5f * width;
  const float reach = half + 0.5f;

  float minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
  for (int i = 1; i < n; ++i) {
    minX = std::min(minX, xs[i]), maxX = std::max(maxX, xs[i]);
    minY = std::min(minY, ys[i]), maxY = std::max(maxY, ys[i]);
  }
  PixelBox box;
  box.x0 = std::max(clip.x0, int(std::floor(minX - reach)));
  box.y0 = std::max(clip.y0, int(std::floor(minY - reach)));
  box.x1 = std::min(clip.x1, int(std::ceil(maxX + reach)) + 1);
  box.y1 = std::min(clip.y1, int(std::ceil(maxY + reach)) + 1);
  if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
  const int bw = box.x1 - box.x0;
  const int bh = box.y1 - box.y0;
  // The scratch stays all zero between calls: only the touched span of each row is cleared
  // after compositing, so a thin curve across a wide box costs its own pixels, not the box's.
  const std::size_t need = std::size_t(bw) * std::size_t(bh);
  std::vector<std::uint8_t>& coverage = scratch.coverage;
  if (coverage.size() < need) coverage.assign(need, 0);
  std::vector<int>& spanL = scratch.left;
  std::vector<int>& spanR = scratch.right;
  spanL.assign(std::size_t(bh), box.x1);
  spanR.assign(std::size_t(bh), box.x0);

  for (int i = 1; i < n; ++i) {
    const float ax = xs[i - 1], ay = ys[i - 1], bx = xs[i], by = ys[i];
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    const float inv = len2 > 0.f ? 1.f / len2 : 0.f;
    const int x0 = std::max(box.x0, int(std::floor(std::min(ax, bx) - reach)));
    const int x1 = std::min(box.x1, int(std::ceil(std::max(ax, bx) + reach)) + 1);
    const int y0 = std::max(box.y0, int(std::floor(std::min(ay, by) - reach)));
    const int y1 = std::min(box.y1, int(std::ceil(std::max(ay, by) + reach)) + 1);
    for (int y = y0; y < y1; ++y) {
      int& l = spanL[std::size_t(y - box.y0)];
      int& r = spanR[std::size_t(y - box.y0)];
      l = std::min(l, x0);
      r = std::max(r, x1);
      const float py = float(y) + 0.5f - ay;
      std::uint8_t* row = coverage.data() + std::size_t(y - box.y0) * std::size_t(bw) - box.x0;
      for (int x = x0; x < x1; ++x) {
        const float px = float(x) + 0.5f - ax;
        const float t = std::clamp((px * dx + py * dy) * inv, 0.f, 1.f);
        const float ex = px - t * dx, ey = py - t * dy;
        const float d2 = ex * ex + ey * ey;
        if (d2 >= reach * reach) continue;
        const float c = std::min(1.f, reach - std::sqrt(d2));
        const auto v = static_cast<std::uint8_t>(c * 255.f + 0.5f);
        if (v > row[x]) row[x] = v;
      }
    }
  }

  // Premultiplied source at full coverage, in 0..255 per channel.
  const int a = colour.A;
  const int r = colour.R * a / 255, g = colour.G * a / 255, b = colour.B * a / 255;
  auto* base = reinterpret_cast<unsigned char*>(pixels);
  for (int y = box.y0; y < box.y1; ++y) {
    std::uint8_t* cov = coverage.data() + std::size_t(y - box.y0) * std::size_t(bw) - box.x0;
    auto* row = reinterpret_cast<std::uint32_t*>(base + std::size_t(y) * std::size_t(strideBytes));
    const int from = spanL[std::size_t(y - box.y0)], to = spanR[std::size_t(y - box.y0)];
    for (int x = from; x < to; ++x) {
      const int k = cov[x];
      if (k == 0) continue;
      cov[x] = 0;
      const int sa = (a * k + 127) / 255;
      const int sr = (r * k + 127) / 255, sg = (g * k + 127) / 255, sb = (b * k + 127) / 255;
      const std::uint32_t d = row[x];
      const int keep = 255 - sa;
      const int da = int(d >> 24), dr = int((d >> 16) & 255), dg = int((d >> 8) & 255),
                db = int(d & 255);
      const std::uint32_t oa = std::uint32_t(sa + (da * keep + 127) / 255);
      const std::uint32_t orr = std::uint32_t(sr + (dr * keep + 127) / 255);
      const std::uint32_t og = std::uint32_t(sg + (dg * keep + 127) / 255);
      const std::uint32_t ob = std::uint32_t(sb + (db * keep + 127) / 255);
      row[x] = (oa << 24) | (orr << 16) | (og << 8) | ob;
    }
  }
}

}  // namespace tovik::gui
