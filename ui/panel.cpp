/*
 * Paints the editor's background plate and fixed lettering. The plate image is drawn once into an
 * off-screen layer sized by ComputeBackgroundLayerSize and reused on later draws until the
 * graphics context rejects it; the logo, title and captions are drawn on top every time. The
 * layer's size, bytes, cache state and build time go to the diagnostics block when one was given.
 */
#include "ui/panel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/spectrum_diagnostics.h"
#include "framework/steady_clock.h"
#include "ui/draw_helpers.h"
#include "ui/style.h"
#include "tovik_version.h"

namespace tovik_ui {

using tovik::gui::IGraphics;
using tovik::gui::IRECT;

namespace {

constexpr float kMaxLayerPixels = 4094.f;
// Ground drawn when the background image is missing: the plate's own near-black.
constexpr IColor kColPlateFallback{255, 18, 17, 15};

struct Caption {
  const char* text;
  IRECT rect;
  float size;
  IColor colour;
};

constexpr Caption kCaptions[] = {
    {"WARMTH + BITE", {517, 22, 895, 59}, 25.f, kColText},
    {"INPUT", {1003, 23, 1084, 49}, 14.f, kColMuted},
    {"CLIP", {1333, 25, 1373, 46}, 10.f, kColOrange},
    {"v" TOVIK_VERSION_TEXT "  CLAP", {251, 648, 418, 675}, 11.f, kColMuted},
    {"HOLD TO LISTEN", {600, 665, 800, 688}, 11.f, kColMuted},
};

}  // namespace

BackgroundLayerSize ComputeBackgroundLayerSize(float screenScale, float drawScale, float width,
                                               float height) {
  const float k = screenScale * drawScale;
  // k is device pixels per logical unit, and s stays 1 until k x width passes 4094. For width
  // 1400: k 1 gives 1400 pixels, k 2 gives 2800, and k 3 gives s = 4094 / 4200, about 0.975.
  const float s = std::min(kMaxLayerPixels / (k * width), 1.0f);
  // Round the logical extent up in single precision, then scale and round in double: the
  // figures must match the layer the canvas allocates for that rectangle.
  const float logicalW = std::ceil(s * width);
  const float logicalH = std::ceil(s * height);
  return {s, static_cast<std::uint64_t>(std::ceil(double(logicalW) * double(k))),
          static_cast<std::uint64_t>(std::ceil(double(logicalH) * double(k)))};
}

Panel::Panel(const IRECT& bounds, tovik::gui::IBitmap background,
             tovik::SpectrumDiagnostics* diagnostics)
    : IControl(bounds), background_(std::move(background)), diagnostics_(diagnostics) {}

Panel::~Panel() {
  if (diagnostics_ == nullptr) return;
  tovik::setRelaxed(diagnostics_->backgroundLayerPixels, 0);
  tovik::setRelaxed(diagnostics_->backgroundLayerBytes, 0);
  tovik::setRelaxed(diagnostics_->backgroundLayerCached, 0);
}

void Panel::BuildBackgroundLayer(IGraphics& g) {
  const std::int64_t t0 = tovik::steadyNanoseconds();
  layer_.reset();
  const float width = rect_.W();
  const float height = rect_.H();
  const BackgroundLayerSize size =
      ComputeBackgroundLayerSize(g.GetScreenScale(), g.GetDrawScale(), width, height);
  const float s = size.shrink;
  g.StartLayer(this, IRECT(0.f, 0.f, s * width, s * height));
  g.PathTransformSave();
  // The plate is drawn at full logical size under a scale of s, so it fits the smaller layer;
  // DrawLayer then draws the layer over rect_.
  g.PathTransformScale(s);
  if (background_.IsValid()) {
    g.DrawFittedBitmap(background_, IRECT(0.f, 0.f, width, height));
  } else {
    g.FillRect(kColPlateFallback, IRECT(0.f, 0.f, width, height));
  }
  g.PathTransformRestore();
  layer_ = g.EndLayer();

  if (diagnostics_ == nullptr) return;
  const std::uint64_t pixels = size.width * size.height;
  tovik::setRelaxed(diagnostics_->backgroundLayerPixels, pixels);
  // Four bytes per device pixel.
  tovik::setRelaxed(diagnostics_->backgroundLayerBytes, 4 * pixels);
  tovik::setRelaxed(diagnostics_->backgroundLayerCached, 1);
  tovik::setRelaxed(diagnostics_->backgroundBuildNanoseconds, tovik::steadyNanoseconds() - t0);
}

void Panel::Draw(IGraphics& g) {
  // Otherwise the cached plate is drawn as it is, without drawing the image again.
  if (!g.CheckLayer(layer_)) BuildBackgroundLayer(g);
  g.DrawLayer(layer_, rect_);

  // Logo mark: the orange rear triangle under the amber front one.
  g.FillTriangle(kColOrange, 91, 57, 115, 19, 109, 58);
  g.FillTriangle(kColAmber, 99, 59, 120, 32, 111, 61);

  DrawShadowText(g, "T O V I K", IRECT(145, 19, 383, 61), 34.f, kColText, 0);
  g.DrawLine(kColDivider, 470, 21, 470, 59, 1.f);
  // Every caption is centred in its rectangle; only the title is left-aligned.
  for (const Caption& c : kCaptions) DrawShadowText(g, c.text, c.rect, c.size, c.colour, 1);
}

}  // namespace tovik_ui
