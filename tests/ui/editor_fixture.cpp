/*
 * Builds a windowless editor for tests. ParamDelegate logs what the editor sends to the host,
 * InstanceSide owns the diagnostics ring and analyser and answers the layout's callbacks, and
 * Editor joins them to a graphics context that draws into a Cairo canvas. Editor::Open creates the
 * context, can wrap the canvas in a TeeCanvas that records calls, runs LayoutEditor with the
 * instance's links and pushes the delegate's current values. Close destroys only the context and
 * keeps delegate and instance, so a reopened editor sees the same parameters and analysis.
 * PlaySine feeds synthetic audio through the ring and runs one analysis, and the pixel readers
 * return the last frame in device pixels.
 */
#include "editor_fixture.h"

#include <cmath>
#include <numbers>

#include "framework/gui/cairo_canvas.h"
#include "plugin/param_table.h"
#include "ring_feeder.h"

namespace tovik_ui::test {

ParamDelegate::ParamDelegate() : FakeDelegate(tovik::kNumParams) {
  // Fills in Tovik's parameter definitions starting at the first slot that the FakeDelegate base
  // allocated.
  tovik::initTovikParams(&Param(0));
}

// Gestures and Resizes split the one call log by kind, and each keeps the order in which the calls
// arrived.
std::vector<DelegateCall> ParamDelegate::Gestures() const {
  std::vector<DelegateCall> out;
  for (const DelegateCall& c : calls)
    if (c.kind != DelegateCall::Resize) out.push_back(c);
  return out;
}

std::vector<DelegateCall> ParamDelegate::Resizes() const {
  std::vector<DelegateCall> out;
  for (const DelegateCall& c : calls)
    if (c.kind == DelegateCall::Resize) out.push_back(c);
  return out;
}

InstanceSide::InstanceSide()
    : ring(std::make_unique<tovik::DiagnosticsRing>()),
      analyzer(std::make_unique<tovik::SpectrumAnalyzer>()) {
  ring->controlWord.store(3);  // armed, as the editor-opened hook leaves it
  // Brings the diagnostics flag in line with spectrumEnabled, whose default is true.
  tovik::setRelaxed(diagnostics.spectrumEnabled, 1);
}

EditorLinks InstanceSide::Links() {
  EditorLinks links;
  links.analyzer = analyzer.get();
  links.diagnostics = &diagnostics;
  // The callbacks capture this, so the instance must outlive any editor built from these links;
  // Editor's destructor closes the context before its members go.
  links.onEnableChanged = [this](bool on) {
    spectrumEnabled = on;
    tovik::setRelaxed(diagnostics.spectrumEnabled, on ? 1 : 0);
    analyzer->clear();
  };
  links.onDifferenceChanged = [this](bool on) {
    differenceView = on;
    tovik::setRelaxed(diagnostics.differenceView, on ? 1 : 0);
  };
  links.onDeltaHold = [this](bool held) {
    deltaHeld = held;
    holdCalls.push_back(held);
  };
  links.liveAudio = liveAudio;
  return links;
}

void PlaySine(InstanceSide& instance, double hz, double amp, double driveDb, bool differenceView,
              double sampleRate) {
  tovik::test::RingFeeder feeder(*instance.ring);
  feeder.sampleRate = sampleRate;
  // Converts the drive in dB to linear gain: 12 dB gives 10^0.6, about 3.98.
  const double gain = std::pow(10.0, driveDb / 20.0);
  // A floor that falls with frequency, like a recording's: low-passed white noise.
  std::uint32_t seed = 12345u;
  double lowPassed[2] = {0.0, 0.0};
  auto floorNoise = [&](int c) {
    // A linear congruential step from a fixed seed, so every call of PlaySine produces the same
    // noise and renders repeat exactly.
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^23 span 0 to 2, and subtracting 1 gives white noise in [-1, 1).
    const double white = static_cast<double>(seed >> 8) / double(1u << 23) - 1.0;
    // A one-pole low-pass per channel with coefficient 0.02; most of the floor comes from this
    // part, with a much smaller white part added.
    lowPassed[c] += 0.02 * (white - lowPassed[c]);
    return 2e-3 * lowPassed[c] + 2e-6 * white;
  };
  feeder.block(8192, [&](std::uint64_t i, double* in, double* out) {
    const double s = amp * std::sin(2.0 * std::numbers::pi * hz * double(i) / sampleRate);
    for (int c = 0; c < 2; ++c) {
      in[c] = s + floorNoise(c);
      // Soft-clips the input and then divides by sqrt(gain): at 12 dB the tanh output is scaled by
      // about 1/1.995.
      out[c] = std::tanh(gain * in[c]) / std::sqrt(gain);
    }
  });
  instance.analyzer->analyze(*instance.ring, 1.0, differenceView);
}

Editor::Editor(float drawScale, float screenScale, bool record) : record_(record) {
  Open(drawScale, screenScale);
}

void Editor::Open(float drawScale, float screenScale) {
  graphics = std::make_unique<IGraphics>(delegate, 1400, 700, 60, drawScale);
  if (record_) {
    auto canvas = std::make_unique<TeeCanvas>(tovik::gui::CreateCairoCanvas());
    // The pointer is taken before the move, because after it the context owns the canvas.
    recorder = canvas.get();
    graphics->SetCanvas(std::move(canvas));
  } else {
    graphics->SetCanvas(tovik::gui::CreateCairoCanvas());
  }
  // A screen scale of 1 needs no call.
  if (screenScale != 1.f) graphics->SetScreenScale(screenScale);
  LayoutEditor(*graphics, instance.Links());
  PushParams();
}

Editor::~Editor() { Close(); }

void Editor::Close() {
  graphics.reset();
  // The recorder lived inside the destroyed canvas, so its pointer is cleared with it.
  recorder = nullptr;
}

void Editor::PushParams() {
  for (int i = 0; i < tovik::kNumParams; ++i) {
    const tovik::Param& p = delegate.Param(i);
    // Controls take normalised values, so each plain value is converted by its own parameter.
    graphics->SetParameterValueFromDelegate(i, p.toNormalised(p.value()));
  }
}

void Editor::SetParam(int paramIdx, double plain) {
  delegate.Param(paramIdx).set(plain);
  PushParams();
}

void Editor::Hover(float x, float y, double now) { graphics->OnMouseOver(x, y, IMouseMod(), now); }

void Editor::Press(float x, float y, IMouseMod mod) { graphics->OnMouseDown(x, y, mod); }

void Editor::Drag(float x, float y, float dx, float dy, IMouseMod mod) {
  graphics->OnMouseDrag(x, y, dx, dy, mod);
}

void Editor::Release(float x, float y, IMouseMod mod) { graphics->OnMouseUp(x, y, mod); }

void Editor::Render() { graphics->DrawAll(); }

int Editor::PixelWidth() const {
  int w = 0, h = 0, stride = 0;
  graphics->GetCanvas()->Pixels(&w, &h, &stride);
  return w;
}

int Editor::PixelHeight() const {
  int w = 0, h = 0, stride = 0;
  graphics->GetCanvas()->Pixels(&w, &h, &stride);
  return h;
}

const std::uint32_t* Editor::Row(int y) const {
  int w = 0, h = 0, stride = 0;
  const unsigned char* p = graphics->GetCanvas()->Pixels(&w, &h, &stride);
  // Stride is in bytes, so the row offset is applied to the byte pointer before it is
  // reinterpreted as 32-bit pixels.
  return reinterpret_cast<const std::uint32_t*>(p + static_cast<std::size_t>(y) * stride);
}

IColor Editor::PixelAt(float x, float y) const {
  const float k = graphics->GetTotalScale();
  // Converts logical coordinates to device pixels by the total scale, truncating: at total scale
  // 1.5, point (100, 40) reads column 150 of row 60.
  const std::uint32_t p = Row(static_cast<int>(y * k))[static_cast<int>(x * k)];
  // Unpacks the 32-bit pixel from the top byte down into the colour's four components, in that
  // order.
  return {int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}

}  // namespace tovik_ui::test
