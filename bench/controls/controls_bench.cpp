// Drawing cost of the spectrum view with two full curves, and of a knob redrawn while it is
// dragged, through the graphics context and the Cairo canvas.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "analysis/spectrum_analyzer.h"
#include "analysis/spectrum_diagnostics.h"
#include "dsp/param_index.h"
#include "framework/gui/cairo_canvas.h"
#include "framework/gui/graphics.h"
#include "plugin/param_table.h"
#include "ui/knob.h"
#include "ui/spectrum.h"
#include "ui/style.h"

namespace {

using tovik::gui::IGraphics;
using tovik::gui::IMouseMod;
using tovik::gui::IRECT;

class BenchDelegate : public tovik::gui::IEditorDelegate {
 public:
  BenchDelegate() { tovik::initTovikParams(params); }
  const tovik::Param* GetParam(int i) const override {
    return i >= 0 && i < tovik::kNumParams ? &params[i] : nullptr;
  }
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void SendParameterValueFromUI(int i, double n) override {
    params[i].set(params[i].fromNormalised(n));
  }
  void EndInformHostOfParamChangeFromUI(int) override {}
  void EditorResizeFromUI(int, int, bool) override {}
  tovik::Param params[tovik::kNumParams];
};

std::unique_ptr<IGraphics> MakeGraphics(BenchDelegate& delegate, float scale) {
  auto g = std::make_unique<IGraphics>(delegate, 1400, 700, 60, scale);
  g->SetCanvas(tovik::gui::CreateCairoCanvas());
  g->LoadFont(tovik_ui::kFontId, tovik_ui::kFontFile);
  return g;
}

// A busy spectrum: a falling slope with noise, so the curves zigzag over most of the plot.
void FillSpectra(tovik::SpectrumAnalyzer& a) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> noise(-12.0, 12.0);
  a.sampleRate = 48000.0;
  a.ready = true;
  for (int b = 0; b <= 2048; ++b) {
    const double slope = -20.0 - 30.0 * std::log10(1.0 + b);
    a.inputDb[b] = slope + noise(rng);
    a.outputDb[b] = slope + 8.0 + noise(rng);
  }
}

// One spectrum redraw as the idle tick causes it: the view marked dirty, then a frame.
void BM_SpectrumDraw(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0)) / 100.f;
  BenchDelegate delegate;
  auto analyzer = std::make_unique<tovik::SpectrumAnalyzer>();
  FillSpectra(*analyzer);
  tovik::SpectrumDiagnostics diagnostics;
  auto g = MakeGraphics(delegate, scale);
  auto* view = g->AttachControl(std::make_unique<tovik_ui::Spectrum>(
      g->LoadBitmap(tovik_ui::kPlateFile), IRECT(43, 111, 1357, 278), *analyzer, diagnostics,
      [](bool) {}, [](bool) {}));
  IRECT presented;
  double now = 1.0;
  g->OnFrame(now, &presented);

  std::int64_t viewNs = 0;
  for (auto _ : state) {
    view->SetDirty(false);
    now += 1.0 / 30.0;
    g->OnFrame(now, &presented);
    viewNs += diagnostics.viewDrawNanoseconds.load(std::memory_order_relaxed);
  }
  state.counters["viewDrawNanoseconds_us"] =
      static_cast<double>(viewNs) / 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpectrumDraw)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

// DRIVE dragged up and down: each movement sets a new value, then the frame redraws the knob.
void BM_KnobDragRedraw(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0)) / 100.f;
  BenchDelegate delegate;
  auto g = MakeGraphics(delegate, scale);
  g->AttachControl(std::make_unique<tovik_ui::Knob>(g->LoadBitmap(tovik_ui::kKnobFaceFile), 700.f,
                                                    405.f, 91.f, tovik::kDrive, "DRIVE", "",
                                                    tovik_ui::kColAmber, false));
  IRECT presented;
  double now = 1.0;
  g->OnFrame(now, &presented);
  const IMouseMod left(true);
  g->OnMouseDown(700, 405, left);
  float y = 405.f;
  float step = -3.f;
  for (auto _ : state) {
    if (y < 405.f - 700.f || y > 405.f) step = -step;
    y += step;
    g->OnMouseDrag(700, y, 0, step, left);
    now += 1.0 / 60.0;
    g->OnFrame(now, &presented);
  }
  g->OnMouseUp(700, y, left);
}
BENCHMARK(BM_KnobDragRedraw)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

}  // namespace
