#include "framework/gui/polyline_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// What the distance buffer holds where no segment came near.
constexpr float kFar = std::numeric_limits<float>::max();

// Squared distance from the centre of pixel x of a row whose centre is py below the segment's
// start to the segment.
inline float Distance2(const Segment& s, int x, float py) {
  const float px = float(x) + 0.5f - s.ax;
  const float t = std::clamp((px * s.dx + py * s.dy) * s.inv, 0.f, 1.f);
  const float ex = px - t * s.dx, ey = py - t * s.dy;
  return ex * ex + ey * ey;
}

// Coverage at squared distance d2: 255 on the centre line out to half the width, fading to 0
// over one pixel; 0 from `reach` on. It never rises with d2, so the largest coverage over the
// segments is the coverage of the smallest distance: one conversion per pixel, not per segment.
inline std::uint8_t Cover(float d2, float reach) {
  if (!(d2 < reach * reach)) return 0;
  const float c = std::min(1.f, reach - std::sqrt(d2));
  return static_cast<std::uint8_t>(c * 255.f + 0.5f);
}

// The premultiplied source (a, r, g, b) at coverage k (1..255) over pixel d.
inline std::uint32_t Over(std::uint32_t d, int k, int a, int r, int g, int b) {
  const int sa = (a * k + 127) / 255;
  const int sr = (r * k + 127) / 255, sg = (g * k + 127) / 255, sb = (b * k + 127) / 255;
  const int keep = 255 - sa;
  const int da = int(d >> 24), dr = int((d >> 16) & 255), dg = int((d >> 8) & 255), db = int(d & 255);
  const std::uint32_t oa = std::uint32_t(sa + (da * keep + 127) / 255);
  const std::uint32_t orr = std::uint32_t(sr + (dr * keep + 127) / 255);
  const std::uint32_t og = std::uint32_t(sg + (dg * keep + 127) / 255);
  const std::uint32_t ob = std::uint32_t(sb + (db * keep + 127) / 255);
  return (oa << 24) | (orr << 16) | (og << 8) | ob;
}

// Lowers the distances of the segment's pixels, columns x0..x1 of rows y0..y1; `rows` points
// at row y0, indexed by x, `stride` floats apart. The vector path does the scalar path's float
// operations in the same order, lane by lane, so both give the same values. It works in groups
// of four at fixed places from `origin` (the rows are padded to whole groups), leaving the lanes
// outside x0..x1 as they were: the next segment then reads back exactly what this one stored,
// which the processor forwards from its store instead of waiting for the cache. A group's
// columns are worked out once for all the segment's rows.
void NearSegment(float* rows, std::size_t stride, int origin, int x0, int x1, int y0, int y1,
                 const Segment& s) {
#ifdef TOVIK_POLYLINE_SSE2
  const __m128 ax = _mm_set1_ps(s.ax), dx = _mm_set1_ps(s.dx), dy = _mm_set1_ps(s.dy);
  const __m128 inv = _mm_set1_ps(s.inv);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.f), half = _mm_set1_ps(0.5f);
  const __m128 far = _mm_set1_ps(kFar);
  const __m128i first = _mm_set1_epi32(x0 - 1), end = _mm_set1_epi32(x1);
  const int start = origin + ((x0 - origin) & ~3);
  __m128i lanes = _mm_setr_epi32(start, start + 1, start + 2, start + 3);
  for (int x = start; x < x1; x += 4, lanes = _mm_add_epi32(lanes, _mm_set1_epi32(4))) {
    const __m128 px = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(lanes), half), ax);
    const __m128 pxdx = _mm_mul_ps(px, dx);
    const __m128 inside =
        _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(lanes, first), _mm_cmplt_epi32(lanes, end)));
    float* at = rows + x;
    for (int y = y0; y < y1; ++y, at += stride) {
      const float py = float(y) + 0.5f - s.ay;
      const __m128 pyv = _mm_set1_ps(py), pydy = _mm_set1_ps(py * s.dy);
      const __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_add_ps(pxdx, pydy), inv), zero), one);
      const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(t, dx));
      const __m128 ey = _mm_sub_ps(pyv, _mm_mul_ps(t, dy));
      const __m128 d2 = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey));
      const __m128 near = _mm_or_ps(_mm_and_ps(inside, d2), _mm_andnot_ps(inside, far));
      // A NaN distance (a degenerate segment) leaves the stored value, as the scalar test does.
      _mm_storeu_ps(at, _mm_min_ps(near, _mm_loadu_ps(at)));
    }
  }
#else
  (void)origin;
  for (int y = y0; y < y1; ++y, rows += stride) {
    const float py = float(y) + 0.5f - s.ay;
    for (int x = x0; x < x1; ++x) {
      const float d2 = Distance2(s, x, py);
      if (d2 < rows[x]) rows[x] = d2;
    }
  }
#endif
}

#ifdef TOVIK_POLYLINE_SSE2
// floor(t / 255) in each 16-bit lane, exact for t up to 65152 (255 * 255 + 127).
inline __m128i Div255(__m128i t) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8)), 8);
}

// Over() for two pixels in 16-bit lanes (b, g, r, a each): `d` the destination, `k` each
// pixel's coverage in its four lanes, `src` the premultiplied source.
inline __m128i Over2(__m128i d, __m128i k, __m128i src) {
  const __m128i k127 = _mm_set1_epi16(127);
  const __m128i s = Div255(_mm_add_epi16(_mm_mullo_epi16(src, k), k127));
  const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), sa);
  return _mm_add_epi16(s, Div255(_mm_add_epi16(_mm_mullo_epi16(d, keep), k127)));
}
#endif

// Blends the colour over row[from..to) at each pixel's coverage and resets `near` there. The
// vector path computes the scalar path's coverage with the same float operations and the same
// integer blend, so both give the same bytes.
void BlendRow(std::uint32_t* row, float* near, int from, int to, float reach, const IColor& colour) {
  // Premultiplied source at full coverage, in 0..255 per channel.
  const int a = colour.A;
  const int r = colour.R * a / 255, g = colour.G * a / 255, b = colour.B * a / 255;
  int x = from;
#ifdef TOVIK_POLYLINE_SSE2
  const __m128 reachV = _mm_set1_ps(reach), reach2 = _mm_set1_ps(reach * reach);
  const __m128 far = _mm_set1_ps(kFar), one = _mm_set1_ps(1.f), half = _mm_set1_ps(0.5f);
  const __m128 k255 = _mm_set1_ps(255.f);
  const __m128i src = _mm_setr_epi16(short(b), short(g), short(r), short(a), short(b), short(g),
                                     short(r), short(a));
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= to; x += 4) {
    const __m128 d2 = _mm_loadu_ps(near + x);
    _mm_storeu_ps(near + x, far);
    const __m128 close = _mm_cmplt_ps(d2, reach2);
    // Most of a zigzagging curve's span is far from it.
    if (_mm_movemask_ps(close) == 0) continue;
    const __m128 c = _mm_min_ps(one, _mm_sub_ps(reachV, _mm_sqrt_ps(d2)));
    const __m128i k = _mm_cvttps_epi32(_mm_and_ps(_mm_add_ps(_mm_mul_ps(c, k255), half), close));
    const __m128i k16 = _mm_unpacklo_epi16(_mm_packs_epi32(k, k), _mm_packs_epi32(k, k));
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i lo = Over2(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(k16, k16), src);
    const __m128i hi = Over2(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(k16, k16), src);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < to; ++x) {
    const int k = Cover(near[x], reach);
    near[x] = kFar;
    if (k != 0) row[x] = Over(row[x], k, a, r, g, b);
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
  const std::size_t stride = (std::size_t(bw) + 3) & ~std::size_t(3);  // whole groups of four
  // The scratch stays all kFar between calls: only the touched span of each row is reset after
  // compositing, so a thin curve across a wide box costs its own pixels, not the box's.
  const std::size_t need = stride * std::size_t(bh);
  std::vector<float>& nearest = scratch.nearest;
  if (nearest.size() < need) nearest.assign(need, kFar);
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
    if (x0 >= x1) continue;
    for (int y = y0; y < y1; ++y) {
      int& l = spanL[std::size_t(y - box.y0)];
      int& r = spanR[std::size_t(y - box.y0)];
      l = std::min(l, x0);
      r = std::max(r, x1);
    }
    if (y0 < y1)
      NearSegment(nearest.data() + std::size_t(y0 - box.y0) * stride - box.x0, stride, box.x0, x0,
                  x1, y0, y1, seg);
  }

  auto* base = reinterpret_cast<unsigned char*>(pixels);
  for (int y = box.y0; y < box.y1; ++y) {
    float* near = nearest.data() + std::size_t(y - box.y0) * stride - box.x0;
    auto* row = reinterpret_cast<std::uint32_t*>(base + std::size_t(y) * std::size_t(strideBytes));
    BlendRow(row, near, spanL[std::size_t(y - box.y0)], spanR[std::size_t(y - box.y0)], reach, colour);
  }
}

}  // namespace tovik::gui
