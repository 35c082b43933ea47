#pragma once
// Cairo surfaces for decoded images: one source surface per image, and images resampled to the
// device size they are drawn at, kept in a cache bounded by bytes (least recently used goes).

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/gui/bitmap.h"

namespace tovik::gui {

struct BitmapRegion {
  int x = 0, y = 0, w = 0, h = 0;  // source pixels
  bool operator==(const BitmapRegion&) const = default;
};

class BitmapCache {
 public:
  explicit BitmapCache(std::size_t byteBudget = std::size_t(48) << 20);
  ~BitmapCache();
  BitmapCache(const BitmapCache&) = delete;
  BitmapCache& operator=(const BitmapCache&) = delete;

  // The image's pixels as a surface (borrowed; valid while the cache lives).
  cairo_surface_t* Source(const std::shared_ptr<const BitmapData>& data);
  // The region resampled to exactly w x h pixels (borrowed; valid until the next call).
  cairo_surface_t* Scaled(const std::shared_ptr<const BitmapData>& data, const BitmapRegion& region,
                          int w, int h);

  std::size_t Bytes() const { return bytes_; }
  int ScaledCount() const { return int(scaled_.size()); }
  // Resamplings done so far (a cache miss each).
  int Resamplings() const { return resamplings_; }

 private:
  struct SourceEntry {
    std::shared_ptr<const BitmapData> data;  // kept alive with its surface
    cairo_surface_t* surface = nullptr;
    // Halvings of the image (level 1 = half size, ...), made when first needed, so that a
    // resampling reads at most about four source pixels per pixel it makes.
    std::vector<BitmapData> levels;
  };
  struct ScaledEntry {
    std::shared_ptr<const BitmapData> data;
    BitmapRegion region;
    int w = 0, h = 0;
    cairo_surface_t* surface = nullptr;
    std::uint64_t lastUse = 0;
  };

  void Evict(std::size_t incoming);
  SourceEntry& Entry(const std::shared_ptr<const BitmapData>& data);

  std::vector<SourceEntry> sources_;
  std::vector<ScaledEntry> scaled_;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::uint64_t clock_ = 0;
  int resamplings_ = 0;
};

// Area-averaging resample of the region (rx, ry, rw, rh) of premultiplied ARGB32 pixels
// (width x height, `src` rows of width pixels) to w x h: every destination pixel is the mean of
// the source area it covers, partly covered pixels weighted by their share.
void ResampleArea(const BitmapData& src, double rx, double ry, double rw, double rh,
                  std::uint32_t* dst, int dstStride, int w, int h);

// The image at half its size (odd edges: the last pixel averages what exists).
BitmapData HalveBitmap(const BitmapData& src);

}  // namespace tovik::gui
