// Costs of the toolkit's drawing: text, images drawn small (cached and the first time),
// layers, and one frame that repaints a small dirty control over a full-size background.
#include <benchmark/benchmark.h>

#include <memory>

#include "framework/gui/bitmap_cache.h"
#include "framework/gui/cairo_canvas.h"
#include "framework/gui/graphics.h"
#include "resources/embedded_resources.h"

namespace tovik::gui {
namespace {

constexpr IColor kText{255, 237, 226, 207};

IBitmap Load(const char* name) {
  auto res = findResource(name);
  return res ? DecodeBitmap(res->bytes.data(), res->bytes.size(), name) : IBitmap{};
}

std::unique_ptr<ICanvas> Canvas(float scale) {
  auto c = CreateCairoCanvas();
  if (auto font = findResource("Roboto-Regular.ttf"))
    c->LoadFont("TovikFont", font->bytes.data(), font->bytes.size());
  c->BeginFrame(int(1400 * scale), int(700 * scale), scale);
  return c;
}

float ScaleArg(const benchmark::State& state) { return float(state.range(0)) / 100.f; }

// One caption: a knob value of size 29.
void BM_DrawText(benchmark::State& state) {
  auto c = Canvas(ScaleArg(state));
  const IText style(29, kText);
  for (auto _ : state) c->DrawText(style, "12.00 dB", {589, 546, 811, 580});
  c->EndFrame();
}
BENCHMARK(BM_DrawText)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

void BM_MeasureText(benchmark::State& state) {
  auto c = Canvas(1.f);
  const IText style(14, kText);
  for (auto _ : state)
    benchmark::DoNotOptimize(c->MeasureText(style, "Drag to adjust. Shift for fine control."));
}
BENCHMARK(BM_MeasureText)->Unit(benchmark::kMicrosecond);

// The DRIVE knob's face (1254 px) at 2 x 1.1 x 91 units: served from the resampled cache.
void BM_KnobFaceCached(benchmark::State& state) {
  auto c = Canvas(ScaleArg(state));
  const IBitmap face = Load("knob-face-relic-v1.png");
  const IRECT r{599.9f, 304.9f, 800.1f, 505.1f};
  for (auto _ : state) c->DrawFittedBitmap(face, r);
}
BENCHMARK(BM_KnobFaceCached)->Arg(65)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

// A cache miss: resampling the whole knob face to the DRIVE size at this scale, the first time
// for this image (its halvings are made too) ...
void BM_KnobFaceFirstResample(benchmark::State& state) {
  const IBitmap face = Load("knob-face-relic-v1.png");
  const int side = int(200.2f * ScaleArg(state) + 0.5f);
  for (auto _ : state) {
    BitmapCache cache;
    benchmark::DoNotOptimize(cache.Scaled(face.data, {0, 0, face.w, face.h}, side, side));
  }
}
BENCHMARK(BM_KnobFaceFirstResample)->Arg(65)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

// ... and at a new size later, as every step of a drag-resize asks for.
void BM_KnobFaceResample(benchmark::State& state) {
  const IBitmap face = Load("knob-face-relic-v1.png");
  const int side = int(200.2f * ScaleArg(state) + 0.5f);
  BitmapCache cache(0);  // keeps nothing: every call is a miss
  int i = 0;
  for (auto _ : state) {
    ++i;
    benchmark::DoNotOptimize(cache.Scaled(face.data, {0, 0, face.w, face.h}, side + i % 2, side));
  }
}
BENCHMARK(BM_KnobFaceResample)->Arg(65)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

// The background (1774 x 887) fitted to the whole editor, as a panel layer build draws it.
void BM_BackgroundFitted(benchmark::State& state) {
  const IBitmap bg = Load("background-relic-v1.png");
  for (auto _ : state) {
    auto c = Canvas(ScaleArg(state));  // a fresh canvas: nothing cached
    c->DrawFittedBitmap(bg, {0, 0, 1400, 700});
    c->EndFrame();
  }
}
BENCHMARK(BM_BackgroundFitted)->Arg(65)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

// A plate frame squeezed into the AUTO button through the transform, as the plates are drawn.
void BM_PlateRegion(benchmark::State& state) {
  auto c = Canvas(ScaleArg(state));
  const IBitmap plate = Load("button-states-relic-v1.png");
  for (auto _ : state) {
    c->PathTransformSave();
    c->PathTransformTranslate(1260, 465);
    c->PathTransformScale(98.f / 857.f, 39.f / 235.f);
    c->DrawBitmapRegion(plate, {0, 0, 857, 235}, 15, 188);
    c->PathTransformRestore();
  }
}
BENCHMARK(BM_PlateRegion)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

// A cached full-editor layer drawn back one to one.
void BM_DrawLayer(benchmark::State& state) {
  auto c = Canvas(ScaleArg(state));
  c->StartLayer({0, 0, 1400, 700});
  c->FillRect(kText, {0, 0, 1400, 700});
  ILayerPtr layer = c->EndLayer();
  for (auto _ : state) c->DrawLayerFitted(*layer, {0, 0, 1400, 700});
}
BENCHMARK(BM_DrawLayer)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

// A frame in which only a meter-sized control changed, over a control that draws a layer the
// size of the editor: what an idle editor with a live meter costs per tick.
struct NullDelegate : IEditorDelegate {
  const Param* GetParam(int) const override { return nullptr; }
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void SendParameterValueFromUI(int, double) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
  void EditorResizeFromUI(int, int, bool) override {}
};
struct Background : IControl {
  ILayerPtr layer;
  IBitmap image = Load("background-relic-v1.png");
  Background() : IControl({0, 0, 1400, 700}) {}
  void Draw(IGraphics& g) override {
    if (!g.CheckLayer(layer)) {
      g.StartLayer(this, GetRECT());
      g.DrawFittedBitmap(image, GetRECT());
      layer = g.EndLayer();
    }
    g.DrawLayer(layer, GetRECT());
  }
};
struct Bars : IControl {
  Bars() : IControl({1090, 27, 1330, 45}) {}
  void Draw(IGraphics& g) override {
    g.FillRoundRect({255, 8, 8, 8}, GetRECT(), 5);
    for (int i = 0; i < 48; ++i)
      g.FillRect(kText, {1095 + i * 4.79f, 32, 1095 + i * 4.79f + 2.79f, 40});
  }
};

void BM_SmallDirtyFrame(benchmark::State& state) {
  NullDelegate d;
  IGraphics g(d, 1400, 700, 60, ScaleArg(state));
  g.SetCanvas(CreateCairoCanvas());
  g.AttachControl(std::make_unique<Background>());
  IControl* bars = g.AttachControl(std::make_unique<Bars>());
  g.DrawAll();
  double now = 0.0;
  for (auto _ : state) {
    bars->SetDirty(false);
    now += 1.0;
    g.OnFrame(now, nullptr);
  }
}
BENCHMARK(BM_SmallDirtyFrame)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovik::gui
