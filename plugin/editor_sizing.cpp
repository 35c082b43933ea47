#include "plugin/editor_sizing.h"

#include <algorithm>
#include <cmath>

#include "framework/editor_pixels.h"

namespace tovik {
namespace {

constexpr int kMinRows = 455;   // 700 x 0.65
constexpr int kMaxRows = 1050;  // 700 x 1.5

EditorSize sizeAtRows(int rows, float screenScale) {
  const float draw = static_cast<float>(rows) / static_cast<float>(kEditorHeight);
  return {static_cast<std::uint32_t>(editorPhysicalPixels(kEditorWidth, draw, screenScale)),
          static_cast<std::uint32_t>(editorPhysicalPixels(kEditorHeight, draw, screenScale)), draw};
}

// Rows whose physical height may be near `pixels`: physical height is about rows x s, so a few
// rows either side of pixels / s, more when s < 1 lets several rows share one pixel height.
// A host may pass any 32-bit size and the scale may be tiny: the arithmetic stays in double,
// bounded by twice the largest row count, until it fits an int.
void rowWindow(double pixels, float s, int& first, int& last) {
  const double centre = std::clamp(std::round(pixels / s), 0.0, 2.0 * kMaxRows);
  const double spread = std::min(2.0 + std::ceil(1.0 / s), double(kMaxRows));
  first = std::max(kMinRows, static_cast<int>(centre - spread));
  last = std::min(kMaxRows, static_cast<int>(centre + spread));
  if (first > last) first = last = centre < kMinRows ? kMinRows : kMaxRows;
}

}  // namespace

EditorSize adjustEditorSize(std::uint32_t width, std::uint32_t height, float s) {
  if (!(s > 0.f) || !std::isfinite(s)) s = 1.f;
  int first = 0, last = 0;

  rowWindow(height, s, first, last);
  for (int rows = first; rows <= last; ++rows) {
    const EditorSize exact = sizeAtRows(rows, s);
    if (exact.width == width && exact.height == height) return exact;
  }

  // Single precision, as the sizing rules are written.
  const float sw = s * float(kEditorWidth), sh = s * float(kEditorHeight);
  const float rw = float(width) / sw, rh = float(height) / sh;
  const float k = std::clamp(rw <= rh ? rw : rh, kMinDrawScale, kMaxDrawScale);
  const double target = k * sh;

  rowWindow(target, s, first, last);
  int best = first;
  double bestDistance = HUGE_VAL;
  for (int rows = first; rows <= last; ++rows) {
    const double distance = std::fabs(double(sizeAtRows(rows, s).height) - target);
    if (distance <= bestDistance) {  // ties go to the larger size, as halves round up
      best = rows;
      bestDistance = distance;
    }
  }
  return sizeAtRows(best, s);
}

}  // namespace tovik
