// Editor repaint costs on one core. Targets: full repaint <= 8 ms at 1.0 and <= 16 ms at 1.5;
// panel background layer build <= 50 ms. The panel's own figures in the diagnostics block
// are reported beside the measured ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "editor_fixture.h"
#include "framework/gui/cairo_canvas.h"
#include "ui/panel.h"
#include "ui/style.h"

namespace {

using tovik::gui::IGraphics;
using tovik::gui::IRECT;
using tovik_ui::test::Editor;

// The editor as a user sees it while a track plays: both spectrum curves and a lit meter.
void Play(Editor& editor) {
  tovik_ui::test::PlaySine(editor.instance, 1000.0, 0.5, 12.0);
  auto* meter = editor.g().GetControlWithTag(tovik_ui::kMeterTag);
  meter->SetValue(0.5);
  meter->SetDirty(false);
}

void BM_FullRepaint(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0)) / 100.f;
  Editor editor(scale);
  Play(editor);
  editor.Render();  // the panel's layer is built once, outside the loop
  for (auto _ : state) {
    editor.g().DrawAll();
    benchmark::ClobberMemory();
  }
  const auto& d = editor.instance.diagnostics;
  const std::uint64_t framePixels =
      static_cast<std::uint64_t>(editor.PixelWidth()) * editor.PixelHeight();
  state.counters["frame_px"] = static_cast<double>(framePixels);
  state.counters["layer_px"] = static_cast<double>(d.backgroundLayerPixels.load());
  if (d.backgroundLayerPixels.load() != framePixels || d.backgroundLayerBytes.load() != 4 * framePixels)
    state.SkipWithError("panel's layer figures disagree with the frame size");
}
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

// Each iteration rebuilds the layer at a scale it has not had before (set outside the timing),
// so the image is resampled as after a real scale change, not served from the toolkit's
// per-size cache. Only the panel is attached: the repaint is the panel alone.
void BM_PanelLayerBuild(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0)) / 100.f;
  tovik_ui::test::ParamDelegate delegate;
  tovik::SpectrumDiagnostics diagnostics;
  IGraphics g(delegate, 1400, 700, 60, scale);
  g.SetCanvas(tovik::gui::CreateCairoCanvas());
  g.LoadFont(tovik_ui::kFontId, tovik_ui::kFontFile);
  g.AttachControl(std::make_unique<tovik_ui::Panel>(
      IRECT(0, 0, 1400, 700), g.LoadBitmap(tovik_ui::kBackgroundFile), &diagnostics));
  double reportedNs = 0.0;
  std::int64_t builds = 0;
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    step = step % 400 + 1;
    g.Resize(1400, 700, scale * (1.f - 0.0005f * static_cast<float>(step)), false);
    state.ResumeTiming();
    g.DrawAll();
    reportedNs += static_cast<double>(diagnostics.backgroundBuildNanoseconds.load());
    ++builds;
  }
  state.counters["reported_build_ms"] = reportedNs / static_cast<double>(builds) / 1e6;
}
BENCHMARK(BM_PanelLayerBuild)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

// The idle tick marks the meter each 20 ms; the frame repaints its rectangle only.
void BM_MeterRedraw(benchmark::State& state) {
  Editor editor;
  Play(editor);
  editor.Render();
  auto* meter = editor.g().GetControlWithTag(tovik_ui::kMeterTag);
  double now = 10.0;
  int i = 0;
  for (auto _ : state) {
    meter->SetValue((++i & 1) ? 0.5 : 0.25);
    meter->SetDirty(false);
    now += 0.02;
    IRECT area;
    benchmark::DoNotOptimize(editor.g().OnFrame(now, &area));
  }
}
BENCHMARK(BM_MeterRedraw)->Unit(benchmark::kMicrosecond);

// Input and output levels of two analyses, alternated frame by frame.
using LevelPairs = std::vector<double>[2][2];

// Frames in which only the spectrum changed: new levels each time, the view marked by the idle
// tick, the frame drawn.
void TimeSpectrumFrames(benchmark::State& state, Editor& editor, const LevelPairs& levels) {
  auto& analyzer = *editor.instance.analyzer;
  auto* spectrum = editor.g().GetControlWithTag(tovik_ui::kSpectrumTag);
  double now = 10.0;
  int i = 0;
  for (auto _ : state) {
    const auto& pair = levels[++i & 1];
    std::copy(pair[0].begin(), pair[0].end(), analyzer.inputDb);
    std::copy(pair[1].begin(), pair[1].end(), analyzer.outputDb);
    spectrum->SetDirty(false);
    now += 0.04;
    IRECT area;
    benchmark::DoNotOptimize(editor.g().OnFrame(now, &area));
  }
}

// As while a sine plays (two spectra alternate). Goal: <= 0.6 ms at 1.0.
void BM_SpectrumFrame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0)) / 100.f;
  Editor editor(scale);
  Play(editor);
  editor.Render();
  auto& analyzer = *editor.instance.analyzer;
  LevelPairs levels;
  for (auto& pair : levels) {
    tovik_ui::test::PlaySine(editor.instance, (&pair == &levels[0]) ? 1000.0 : 3000.0, 0.5, 12.0);
    pair[0].assign(std::begin(analyzer.inputDb), std::end(analyzer.inputDb));
    pair[1].assign(std::begin(analyzer.outputDb), std::end(analyzer.outputDb));
  }
  TimeSpectrumFrames(state, editor, levels);
}
BENCHMARK(BM_SpectrumFrame)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

// With levels like music's: a falling slope under bin-to-bin jitter of several dB, so the
// curves' top octaves, hundreds of bins a few pixels wide, zigzag up and down as they do live.
// This is where the curves' cost lies.
void BM_SpectrumFrameNoisy(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0)) / 100.f;
  Editor editor(scale);
  Play(editor);
  editor.Render();
  std::mt19937 rng(7);
  std::normal_distribution<double> jitter(0.0, 5.0);
  LevelPairs levels;
  for (auto& pair : levels) {
    for (auto& curve : pair) {
      curve.resize(std::size(editor.instance.analyzer->inputDb));
      for (std::size_t bin = 0; bin < curve.size(); ++bin)
        curve[bin] = -30.0 - 9.0 * std::log2(1.0 + double(bin)) + jitter(rng);
    }
  }
  TimeSpectrumFrames(state, editor, levels);
}
BENCHMARK(BM_SpectrumFrameNoisy)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
