#include "framework/gui/bitmap_cache.h"

#include <algorithm>
#include <cmath>

namespace tovik::gui {
namespace {

// Source pixel span [lo, hi) of destination index i, with fractional coverage at both ends.
struct Span {
  int first = 0, last = 0;  // inclusive source indices
  float wFirst = 1.f, wLast = 1.f;
};

std::vector<Span> Spans(int srcN, int dstN) {
  std::vector<Span> spans(static_cast<std::size_t>(dstN));
  const double step = double(srcN) / dstN;
  for (int i = 0; i < dstN; ++i) {
    const double lo = i * step, hi = std::min(double(srcN), (i + 1) * step);
    Span s;
    s.first = int(lo);
    s.last = std::max(s.first, int(std::ceil(hi)) - 1);
    s.wFirst = float(std::min(hi, s.first + 1.0) - lo);
    s.wLast = s.last == s.first ? s.wFirst : float(hi - s.last);
    spans[std::size_t(i)] = s;
  }
  return spans;
}

}  // namespace

void ResampleArea(const std::uint32_t* src, int srcStride, int srcW, int srcH, std::uint32_t* dst,
                  int dstStride, int w, int h) {
  const std::vector<Span> xs = Spans(srcW, w), ys = Spans(srcH, h);
  // Each source row is averaged horizontally and added into the destination row's floats.
  std::vector<float> acc(std::size_t(w) * 4);
  const auto srcRow = [&](int y) {
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(src) +
                                                  std::size_t(y) * std::size_t(srcStride));
  };
  for (int dy = 0; dy < h; ++dy) {
    const Span& sy = ys[std::size_t(dy)];
    std::fill(acc.begin(), acc.end(), 0.f);
    float wy = 0.f;
    for (int y = sy.first; y <= sy.last; ++y) {
      const float fy = y == sy.first ? sy.wFirst : (y == sy.last ? sy.wLast : 1.f);
      const std::uint32_t* p = srcRow(y);
      for (int dx = 0; dx < w; ++dx) {
        const Span& sx = xs[std::size_t(dx)];
        float a = 0, r = 0, g = 0, b = 0;
        for (int x = sx.first; x <= sx.last; ++x) {
          const float fx = x == sx.first ? sx.wFirst : (x == sx.last ? sx.wLast : 1.f);
          const std::uint32_t v = p[x];
          a += fx * float(v >> 24);
          r += fx * float((v >> 16) & 255u);
          g += fx * float((v >> 8) & 255u);
          b += fx * float(v & 255u);
        }
        float* o = &acc[std::size_t(dx) * 4];
        o[0] += fy * a;
        o[1] += fy * r;
        o[2] += fy * g;
        o[3] += fy * b;
      }
      wy += fy;
    }
    auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(dst) +
                                                 std::size_t(dy) * std::size_t(dstStride));
    for (int dx = 0; dx < w; ++dx) {
      const Span& sx = xs[std::size_t(dx)];
      float wx = 0.f;
      for (int x = sx.first; x <= sx.last; ++x)
        wx += x == sx.first ? sx.wFirst : (x == sx.last ? sx.wLast : 1.f);
      const float norm = 1.f / (wx * wy);
      const float* o = &acc[std::size_t(dx) * 4];
      const auto q = [&](float v) { return std::uint32_t(std::clamp(v * norm + 0.5f, 0.f, 255.f)); };
      const std::uint32_t a = q(o[0]);
      // Premultiplied: no colour may exceed alpha.
      out[dx] = (a << 24) | (std::min(q(o[1]), a) << 16) | (std::min(q(o[2]), a) << 8) |
                std::min(q(o[3]), a);
    }
  }
}

BitmapCache::BitmapCache(std::size_t byteBudget) : budget_(byteBudget) {}

BitmapCache::~BitmapCache() {
  for (auto& e : scaled_) cairo_surface_destroy(e.surface);
  for (auto& e : sources_) cairo_surface_destroy(e.surface);
}

cairo_surface_t* BitmapCache::Source(const std::shared_ptr<const BitmapData>& data) {
  for (auto& e : sources_)
    if (e.data == data) return e.surface;
  // Cairo only reads from a source surface; the pixels stay owned by the shared data.
  auto* pixels = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(data->pixels.data()));
  cairo_surface_t* s = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, data->width,
                                                           data->height, data->width * 4);
  sources_.push_back({data, s});
  return s;
}

cairo_surface_t* BitmapCache::Scaled(const std::shared_ptr<const BitmapData>& data,
                                     const BitmapRegion& region, int w, int h) {
  ++clock_;
  for (auto& e : scaled_) {
    if (e.data == data && e.region == region && e.w == w && e.h == h) {
      e.lastUse = clock_;
      return e.surface;
    }
  }
  const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
  Evict(bytes);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(s);
  const std::uint32_t* src = data->pixels.data() + std::size_t(region.y) * std::size_t(data->width) +
                             std::size_t(region.x);
  ResampleArea(src, data->width * 4, region.w, region.h,
               reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)),
               cairo_image_surface_get_stride(s), w, h);
  cairo_surface_mark_dirty(s);
  scaled_.push_back({data, region, w, h, s, clock_});
  bytes_ += bytes;
  ++resamplings_;
  return s;
}

void BitmapCache::Evict(std::size_t incoming) {
  while (!scaled_.empty() && bytes_ + incoming > budget_) {
    auto oldest = std::min_element(scaled_.begin(), scaled_.end(),
                                   [](auto& a, auto& b) { return a.lastUse < b.lastUse; });
    bytes_ -= std::size_t(oldest->w) * std::size_t(oldest->h) * 4;
    cairo_surface_destroy(oldest->surface);
    scaled_.erase(oldest);
  }
}

}  // namespace tovik::gui
