// Tovik's editor: the graphics factory and the layout callback, the editor's hooks, its sizing
// with the host, and the idle tick that keeps analysis, DELTA and the meter moving.
#include <algorithm>
#include <tuple>

#include "framework/gui/cairo_canvas.h"
#include "plugin/editor_sizing.h"
#include "plugin/module_handle.h"
#include "plugin/tovik.h"
#include "ui/layout_editor.h"
#include "ui/meter.h"
#include "ui/style.h"

namespace tovik {
namespace {

constexpr int kEditorFps = 60;
constexpr double kMeterFall = 0.9;  // per idle tick

}  // namespace

void Tovik::installEditor() {
  setGraphicsFactory([this] {
    auto g = std::make_unique<gui::IGraphics>(*this, kEditorWidth, kEditorHeight, kEditorFps, 1.f);
    g->SetResourceModule(moduleHandle());
    g->SetCanvas(gui::CreateCairoCanvas());
    return g;
  });
  setLayoutCallback([this](gui::IGraphics& g) {
    tovik_ui::EditorLinks links;
    links.analyzer = &analysis_.analyzer;
    links.diagnostics = &analysis_.diagnostics;
    links.onEnableChanged = [this](bool on) { setSpectrumEnabled(analysis_, on); };
    links.onDifferenceChanged = [this](bool on) { setDifferenceView(analysis_, on); };
    links.onDeltaHold = [this](bool held) {
      frame_.deltaHeld.store(held, std::memory_order_relaxed);
    };
    links.liveAudio = liveAudio_;
    tovik_ui::LayoutEditor(g, links);
  });
}

void Tovik::onEditorOpened() {
  sendParamValuesToEditor();
  analysisEditorOpened(analysis_);
}

void Tovik::onEditorClosing() { analysisEditorClosing(analysis_, frame_.deltaHeld); }

bool Tovik::guiResizeHints(clap_gui_resize_hints_t& hints) {
  hints.can_resize_horizontally = true;
  hints.can_resize_vertically = true;
  hints.preserve_aspect_ratio = true;
  hints.aspect_ratio_width = kEditorWidth;
  hints.aspect_ratio_height = kEditorHeight;
  return true;
}

bool Tovik::guiAdjustSize(std::uint32_t& width, std::uint32_t& height) {
  const EditorSize adjusted = adjustEditorSize(width, height, screenScale());
  width = adjusted.width;
  height = adjusted.height;
  return true;
}

void Tovik::onHostResize(std::uint32_t width, std::uint32_t height) {
  gui::IGraphics* g = graphics();
  if (g == nullptr) return;
  // Exactly the adjusted size, so that get_size and the window agree with what the host set.
  const EditorSize adjusted = adjustEditorSize(width, height, screenScale());
  g->Resize(kEditorWidth, kEditorHeight, adjusted.drawScale, false);
  setEditorSize(adjusted.width, adjusted.height);
}

void Tovik::onIdle() {
  gui::IGraphics* g = graphics();
  if (g == nullptr) return;  // nothing runs while the editor is closed

  // A held DELTA ends once the press that holds it is over: button up, focus or the front
  // elsewhere, or our pointer grab gone.
  if (frame_.deltaHeld.load(std::memory_order_relaxed)) {
    const gui::IPlatformWindow* window = editorWindow();
    if (window == nullptr || !window->HoldStillValid())
      frame_.deltaHeld.store(false, std::memory_order_relaxed);
  }
  if (gui::IControl* delta = g->GetControlWithTag(tovik_ui::kDeltaTag)) {
    const double shown = frame_.deltaHeld.load(std::memory_order_relaxed) ? 1.0 : 0.0;
    if (delta->GetValue() != shown) {  // an idle editor repaints nothing
      delta->SetValue(shown);
      delta->SetDirty(false);
    }
  }

  // The analyser asks for a redraw also when it only clears again (no audio for a while); the
  // view changes only with a new state or new levels (silence after silence draws the same
  // picture), and an idle editor repaints nothing.
  const SpectrumAnalyzer& a = analysis_.analyzer;
  const auto state = [&a] { return std::tuple(a.ready, a.unavailable, a.overrange); };
  const auto before = state();
  const std::uint64_t spectraBefore = a.spectraComputed;
  runAnalysisGate(analysis_, steadySeconds(), [&] {
    const bool newLevels = a.spectraComputed != spectraBefore && a.spectraChanged;
    if (state() == before && !newLevels) return;
    if (gui::IControl* spectrum = g->GetControlWithTag(tovik_ui::kSpectrumTag))
      spectrum->SetDirty(false);
  });

  if (gui::IControl* meter = g->GetControlWithTag(tovik_ui::kMeterTag)) {
    const double old = meter->GetValue();
    const double peak = frame_.inputPeak.load(std::memory_order_relaxed);
    const double value = std::clamp(std::max(old * kMeterFall, peak), 0.0, 1.0);
    if (value != old) {
      meter->SetValue(value);
      // Most changes of the peak light the same segments: those need no repaint.
      if (!tovik_ui::MeterLooksAlike(old, value)) meter->SetDirty(false);
    }
  }
}

}  // namespace tovik
