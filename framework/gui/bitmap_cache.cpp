/*
 * Resamples image regions to exact device sizes by area averaging, and caches the results as Cairo
 * surfaces. Scaled() first looks for an exact match on image, region and size. On a miss it evicts
 * the least recently used surfaces to fit the byte budget. It then walks down a per-image chain of
 * halved copies until one more halving would drop below the target, and area-averages from that
 * level. Source surfaces wrap the shared pixels directly and live as long as the cache.
 */
#include "framework/gui/bitmap_cache.h"

#include <algorithm>
#include <cmath>

namespace tovik::gui {
namespace {

// Source pixels [first, last] that destination pixel i covers, with the covered share of the
// two end pixels.
struct Span {
  int first = 0, last = 0;
  float wFirst = 1.f, wLast = 1.f;
  float total = 1.f;
  float Weight(int x) const { return x == first ? wFirst : (x == last ? wLast : 1.f); }
};

// Gives destination pixel i the source interval from start + i*step to start + (i+1)*step, clamped
// to [0, limit]. Example: length 3 and dstN 2 give step 1.5. Pixel 0 covers 0..1.5, so first 0,
// last 1, wFirst 1, wLast 0.5, total 1.5.
std::vector<Span> Spans(double start, double length, int limit, int dstN) {
  std::vector<Span> spans(static_cast<std::size_t>(dstN));
  const double step = length / dstN;
  for (int i = 0; i < dstN; ++i) {
    const double lo = std::clamp(start + i * step, 0.0, double(limit));
    const double hi = std::clamp(start + (i + 1) * step, lo, double(limit));
    Span s;
    // min keeps first inside the image when lo lands exactly on limit.
    s.first = std::min(int(lo), limit - 1);
    // ceil(hi) - 1 is the last pixel the interval touches. Clamping it up to first keeps the span
    // non-empty even for a zero-width interval.
    s.last = std::clamp(int(std::ceil(hi)) - 1, s.first, limit - 1);
    if (s.first == s.last) {
      s.wFirst = s.wLast = 1.f;  // one pixel: its own value whatever the share
    } else {
      s.wFirst = float(s.first + 1.0 - lo);
      s.wLast = float(hi - s.last);
    }
    s.total = 0.f;
    for (int x = s.first; x <= s.last; ++x) s.total += s.Weight(x);
    spans[std::size_t(i)] = s;
  }
  return spans;
}

}  // namespace

void ResampleArea(const BitmapData& src, double rx, double ry, double rw, double rh,
                  std::uint32_t* dst, int dstStride, int w, int h) {
  // A zero-sized source or target writes nothing, and dst is left as it was.
  if (src.width <= 0 || src.height <= 0 || w <= 0 || h <= 0) return;
  const std::vector<Span> xs = Spans(rx, rw, src.width, w), ys = Spans(ry, rh, src.height, h);
  // Each source row is averaged horizontally and added, weighted, into the row's floats.
  std::vector<float> acc(std::size_t(w) * 4);
  // Separable: for each output row, every contributing source row is reduced along x with the x
  // spans, then scaled by its y weight. acc holds four premultiplied channel sums per output
  // pixel.
  for (int dy = 0; dy < h; ++dy) {
    const Span& sy = ys[std::size_t(dy)];
    std::fill(acc.begin(), acc.end(), 0.f);
    for (int y = sy.first; y <= sy.last; ++y) {
      const float fy = sy.Weight(y);
      const std::uint32_t* p = src.pixels.data() + std::size_t(y) * std::size_t(src.width);
      for (int dx = 0; dx < w; ++dx) {
        const Span& sx = xs[std::size_t(dx)];
        float a = 0, r = 0, g = 0, b = 0;
        for (int x = sx.first; x <= sx.last; ++x) {
          const float fx = sx.Weight(x);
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
    }
    auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(dst) +
                                                 std::size_t(dy) * std::size_t(dstStride));
    for (int dx = 0; dx < w; ++dx) {
      // Dividing by the product of both spans' total weights turns the weighted sum into a mean
      // over the covered area.
      const float norm = 1.f / (xs[std::size_t(dx)].total * sy.total);
      const float* o = &acc[std::size_t(dx) * 4];
      // Adding 0.5 rounds to nearest before truncation, and the clamp keeps float drift inside
      // 0..255.
      const auto q = [&](float v) { return std::uint32_t(std::clamp(v * norm + 0.5f, 0.f, 255.f)); };
      const std::uint32_t a = q(o[0]);
      // Premultiplied: no colour may exceed alpha.
      out[dx] = (a << 24) | (std::min(q(o[1]), a) << 16) | (std::min(q(o[2]), a) << 8) |
                std::min(q(o[3]), a);
    }
  }
}

// Each output pixel is the rounded mean of a 2x2 block, taken separately for each byte lane. Since
// every colour lane is at most alpha in each pixel, the averaged colours stay at most the averaged
// alpha.
BitmapData HalveBitmap(const BitmapData& src) {
  BitmapData out;
  out.width = std::max(1, src.width / 2);
  out.height = std::max(1, src.height / 2);
  out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
  // Coordinates clamp into the image, so a width or height of 1 reads its edge pixel twice.
  const auto at = [&](int x, int y) {
    return src.pixels[std::size_t(std::min(y, src.height - 1)) * std::size_t(src.width) +
                      std::size_t(std::min(x, src.width - 1))];
  };
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const std::uint32_t q[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                  at(2 * x + 1, 2 * y + 1)};
      std::uint32_t v = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t sum = 2;  // rounds to nearest
        for (std::uint32_t p : q) sum += (p >> shift) & 255u;
        v |= (sum / 4) << shift;
      }
      out.pixels[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] = v;
    }
  }
  return out;
}

BitmapCache::BitmapCache(std::size_t byteBudget) : budget_(byteBudget) {}

// The source surfaces only borrow pixels owned by the shared data in each entry, which is released
// afterwards with the vector.
BitmapCache::~BitmapCache() {
  for (auto& e : scaled_) cairo_surface_destroy(e.surface);
  for (auto& e : sources_) cairo_surface_destroy(e.surface);
}

// Entries are matched by shared-pointer identity, not by pixel contents, so two separately decoded
// copies of one image get separate entries.
BitmapCache::SourceEntry& BitmapCache::Entry(const std::shared_ptr<const BitmapData>& data) {
  for (auto& e : sources_)
    if (e.data == data) return e;
  // Cairo only reads from a source surface; the pixels stay owned by the shared data.
  auto* pixels = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(data->pixels.data()));
  cairo_surface_t* s = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, data->width,
                                                           data->height, data->width * 4);
  sources_.push_back({data, s, {}});
  return sources_.back();
}

cairo_surface_t* BitmapCache::Source(const std::shared_ptr<const BitmapData>& data) {
  return Entry(data).surface;
}

cairo_surface_t* BitmapCache::Scaled(const std::shared_ptr<const BitmapData>& data,
                                     const BitmapRegion& region, int w, int h) {
  // clock_ advances on every call, hit or miss, so lastUse orders entries by recency.
  ++clock_;
  for (auto& e : scaled_) {
    if (e.data == data && e.region == region && e.w == w && e.h == h) {
      e.lastUse = clock_;
      return e.surface;
    }
  }
  // Only the w * h * 4 pixel bytes count, not any row padding Cairo adds.
  const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
  // Eviction runs before the new surface is made, so the budget holds with it included. A surface
  // larger than the whole budget empties the cache and is still added.
  Evict(bytes);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // The pixels are about to be written straight into the surface's memory, so it is flushed first
  // and marked dirty afterwards.
  cairo_surface_flush(s);
  // The smallest halving that is still at least the target size.
  SourceEntry& source = Entry(data);
  const BitmapData* level = data.get();
  double k = 1.0;
  // Halves while one more halving still leaves the region at least w x h. Example: a 400-wide
  // region drawn 90 wide (heights alike): 200 >= 90 and 100 >= 90 take two halvings, then 50 < 90
  // stops. Index 1, the quarter size, is read with k = 0.25.
  for (std::size_t i = 0; region.w * k * 0.5 >= w && region.h * k * 0.5 >= h; ++i) {
    // Levels are built on first need from the previous level and kept, so later sizes of the same
    // image reuse them.
    if (i == source.levels.size()) source.levels.push_back(HalveBitmap(*level));
    level = &source.levels[i];
    k *= 0.5;
  }
  // Multiplying by k moves the region into the chosen level's pixel coordinates.
  ResampleArea(*level, region.x * k, region.y * k, region.w * k, region.h * k,
               reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)),
               cairo_image_surface_get_stride(s), w, h);
  cairo_surface_mark_dirty(s);
  scaled_.push_back({data, region, w, h, s, clock_});
  bytes_ += bytes;
  ++resamplings_;
  return s;
}

void BitmapCache::Evict(std::size_t incoming) {
  // Each pass finds the entry with the smallest lastUse by linear search and removes it.
  while (!scaled_.empty() && bytes_ + incoming > budget_) {
    auto oldest = std::min_element(scaled_.begin(), scaled_.end(),
                                   [](auto& a, auto& b) { return a.lastUse < b.lastUse; });
    bytes_ -= std::size_t(oldest->w) * std::size_t(oldest->h) * 4;
    cairo_surface_destroy(oldest->surface);
    scaled_.erase(oldest);
  }
}

}  // namespace tovik::gui
