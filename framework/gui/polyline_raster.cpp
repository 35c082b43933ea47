#include "framework/gui/polyline_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TOVIK_POLYLINE_SSE2 1
#endif

namespace tovik::gui {
namespace {

// One segment from (ax, ay) by (dx, dy), inv = 1 / (dx^2 + dy^2) or 0.
struct Segment {
  float ax, ay, dx, dy, inv;
};

// Coverage of pixel x of a row whose centre is py below the segment's start: 255 on the centre
// line out to half the width, fading to 0 over one pixel; 0 from `reach` on.
inline std::uint8_t Cover(const Segment& s, int x, float py, float reach) {
  const float px = float(x) + 0.5f - s.ax;
  const float t = std::clamp((px * s.dx + py * s.dy) * s.inv, 0.f, 1.f);
  const float ex = px - t * s.dx, ey = py - t * s.dy;
  const float d2 = ex * ex + ey * ey;
  if (d2 >= reach * reach) return 0;
  const float c = std::min(1.f, reach - std::sqrt(d2));
  return static_cast<std::uint8_t>(c * 255.f + 0.5f);
}

// Raises row[x0..x1) to the segment's coverage. The vector path does the scalar path's float
// operations in the same order, lane by lane, so both give the same bytes.
void CoverRow(std::uint8_t* row, int x0, int x1, const Segment& s, float py, float reach) {
  int x = x0;
#ifdef TOVIK_POLYLINE_SSE2
  const __m128 ax = _mm_set1_ps(s.ax), dx = _mm_set1_ps(s.dx), dy = _mm_set1_ps(s.dy);
  const __m128 inv = _mm_set1_ps(s.inv), pyv = _mm_set1_ps(py), pydy = _mm_set1_ps(py * s.dy);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.f), half = _mm_set1_ps(0.5f);
  const __m128 reachV = _mm_set1_ps(reach), reach2 = _mm_set1_ps(reach * reach);
  const __m128 k255 = _mm_set1_ps(255.f);
  for (; x + 4 <= x1; x += 4) {
    const __m128 xs = _mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3));
    const __m128 px = _mm_sub_ps(_mm_add_ps(xs, half), ax);
    const __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, dx), pydy), inv), zero), one);
    const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(t, dx));
    const __m128 ey = _mm_sub_ps(pyv, _mm_mul_ps(t, dy));
    const __m128 d2 = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey));
    const __m128 inside = _mm_cmplt_ps(d2, reach2);
    // Outside lanes may hold any value here; the mask zeroes them before the conversion.
    const __m128 c = _mm_max_ps(_mm_min_ps(one, _mm_sub_ps(reachV, _mm_sqrt_ps(d2))), zero);
    const __m128 v = _mm_and_ps(_mm_add_ps(_mm_mul_ps(c, k255), half), inside);
    const __m128i words = _mm_cvttps_epi32(v);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), words);
    std::uint32_t packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
    std::uint32_t old;
    std::memcpy(&old, row + x, 4);
    const __m128i raised = _mm_max_epu8(_mm_cvtsi32_si128(int(packed)), _mm_cvtsi32_si128(int(old)));
    packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(raised));
    std::memcpy(row + x, &packed, 4);
  }
#endif
  for (; x < x1; ++x) {
    const std::uint8_t v = Cover(s, x, py, reach);
    if (v > row[x]) row[x] = v;
  }
}

}  // namespace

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
    const Segment seg{ax, ay, dx, dy, len2 > 0.f ? 1.f / len2 : 0.f};
    const int x0 = std::max(box.x0, int(std::floor(std::min(ax, bx) - reach)));
    const int x1 = std::min(box.x1, int(std::ceil(std::max(ax, bx) + reach)) + 1);
    const int y0 = std::max(box.y0, int(std::floor(std::min(ay, by) - reach)));
    const int y1 = std::min(box.y1, int(std::ceil(std::max(ay, by) + reach)) + 1);
    for (int y = y0; y < y1; ++y) {
      int& l = spanL[std::size_t(y - box.y0)];
      int& r = spanR[std::size_t(y - box.y0)];
      l = std::min(l, x0);
      r = std::max(r, x1);
      std::uint8_t* row = coverage.data() + std::size_t(y - box.y0) * std::size_t(bw) - box.x0;
      CoverRow(row, x0, x1, seg, float(y) + 0.5f - ay, reach);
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
