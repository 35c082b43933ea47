#pragma once
// The bottom-most control: the background plate from a cached layer, the logo mark, the
// title and the fixed captions. It reports its cache's size and build time to the
// instance's diagnostics block.

#include <cstdint>

#include "framework/gui/control.h"
#include "framework/gui/graphics.h"

namespace tovik {
struct SpectrumDiagnostics;
}

namespace tovik_ui {

class Panel : public tovik::gui::IControl {
 public:
  // diagnostics may be null (nothing is reported then).
  Panel(const tovik::gui::IRECT& bounds, tovik::gui::IBitmap background,
        tovik::SpectrumDiagnostics* diagnostics);
  // Clears the cache size figures: the cache goes with the panel.
  ~Panel() override;

  void Draw(tovik::gui::IGraphics& g) override;

 private:
  void BuildBackgroundLayer(tovik::gui::IGraphics& g);

  tovik::gui::ILayerPtr layer_;
  tovik::gui::IBitmap background_;
  tovik::SpectrumDiagnostics* diagnostics_;
};

// Device pixels of the cached background at the given scales: the layer is capped at 4094
// pixels wide, so at large scales it is built smaller and stretched when drawn.
struct BackgroundLayerSize {
  float shrink;  // s: the layer covers (0, 0, s x 1400, s x 700) logical units
  std::uint64_t width;
  std::uint64_t height;
};
BackgroundLayerSize ComputeBackgroundLayerSize(float screenScale, float drawScale, float width,
                                               float height);

}  // namespace tovik_ui
