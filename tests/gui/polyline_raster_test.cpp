// The curve rasteriser against its definition: every pixel of the clip takes, over all
// segments, the largest coverage of its centre (full within half the width, fading over one
// pixel), blended once over what was there. Brute force here, pixel by pixel and segment by
// segment; the rasteriser visits only boxes around segments, spans of rows and vector lanes.
#include "framework/gui/polyline_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tovik::gui {
namespace {

std::uint8_t DefinedCover(float ax, float ay, float bx, float by, int x, int y, float width) {
  const float reach = 0.5f * width + 0.5f;
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  const float inv = len2 > 0.f ? 1.f / len2 : 0.f;
  const float px = float(x) + 0.5f - ax, py = float(y) + 0.5f - ay;
  const float t = std::clamp((px * dx + py * dy) * inv, 0.f, 1.f);
  const float ex = px - t * dx, ey = py - t * dy;
  const float d2 = ex * ex + ey * ey;
  if (d2 >= reach * reach) return 0;
  return static_cast<std::uint8_t>(std::min(1.f, reach - std::sqrt(d2)) * 255.f + 0.5f);
}

std::uint32_t Over(std::uint32_t d, const IColor& c, int k) {
  const int a = c.A, r = c.R * a / 255, g = c.G * a / 255, b = c.B * a / 255;
  const int sa = (a * k + 127) / 255, keep = 255 - sa;
  const auto ch = [&](int s, int shift) {
    return std::uint32_t(s + (int((d >> shift) & 255) * keep + 127) / 255) << shift;
  };
  return ch(sa, 24) | ch((r * k + 127) / 255, 16) | ch((g * k + 127) / 255, 8) | ch((b * k + 127) / 255, 0);
}

TEST(PolylineRaster, EveryPixelIsItsDefinedCoverageBlendedOnce) {
  constexpr int kW = 203, kH = 97;
  struct Case {
    const char* what;
    float width;
    PixelBox clip;
    int points;
    float step;  // x advance per point: dense like a spectrum's top octaves, or wide
  };
  const Case cases[] = {
      {"dense, thin", 1.5f, {0, 0, kW, kH}, 700, 0.27f},
      {"wide steps, thick", 2.25f, {0, 0, kW, kH}, 40, 5.3f},
      {"clipped", 1.5f, {13, 9, 150, 70}, 400, 0.5f},
  };
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> xs(std::size_t(c.points)), ys(xs.size());
    std::uniform_real_distribution<float> jump(-25.f, 25.f);
    float y = kH * 0.5f;
    for (int i = 0; i < c.points; ++i) {
      xs[std::size_t(i)] = 2.3f + i * c.step;
      y = std::clamp(y + jump(rng), -3.f, kH + 3.f);  // also past the edges
      ys[std::size_t(i)] = y;
    }
    std::vector<std::uint32_t> ground(std::size_t(kW) * kH);
    for (std::size_t i = 0; i < ground.size(); ++i) ground[i] = 0xff000000u | std::uint32_t(i * 2654435761u >> 8);
    std::vector<std::uint32_t> drawn = ground;
    const IColor colour{230, 255, 181, 41};
    PolylineScratch scratch;
    RasterisePolyline(drawn.data(), kW * 4, c.clip, xs.data(), ys.data(), c.points, c.width, colour,
                      scratch);
    for (int py = 0; py < kH; ++py) {
      for (int px = 0; px < kW; ++px) {
        const std::size_t i = std::size_t(py) * kW + std::size_t(px);
        int k = 0;
        const bool inClip = px >= c.clip.x0 && px < c.clip.x1 && py >= c.clip.y0 && py < c.clip.y1;
        for (int s = 1; inClip && s < c.points; ++s)
          k = std::max<int>(k, DefinedCover(xs[std::size_t(s - 1)], ys[std::size_t(s - 1)],
                                            xs[std::size_t(s)], ys[std::size_t(s)], px, py, c.width));
        const std::uint32_t expected = k > 0 ? Over(ground[i], colour, k) : ground[i];
        ASSERT_EQ(drawn[i], expected) << "pixel (" << px << ", " << py << ")";
      }
    }
  }
}

}  // namespace
}  // namespace tovik::gui
