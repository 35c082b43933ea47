#pragma once
// A whole editor without a window: Tovik's ten parameters behind a fake delegate, the
// instance's analysis objects, a graphics context drawing into the Cairo canvas, and the
// layout run on it. Shared by the editor tests, the gallery and the benchmarks.

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/diagnostics_ring.h"
#include "analysis/spectrum_analyzer.h"
#include "analysis/spectrum_diagnostics.h"
#include "dsp/param_index.h"
#include "framework/gui/canvas.h"
#include "framework/gui/graphics.h"
#include "framework/param.h"
#include "tee_canvas.h"
#include "tests/gui/fake_delegate.h"
#include "ui/layout_editor.h"

namespace tovik_ui::test {

using tovik::gui::IColor;
using tovik::gui::IControl;
using tovik::gui::IGraphics;
using tovik::gui::IMouseMod;
using tovik::gui::IRECT;

using tovik::gui::testing::DelegateCall;

// The plug-in side of the editor: Tovik's parameters as the instance holds them, and a log of
// what the editor sent to the host.
class ParamDelegate : public tovik::gui::testing::FakeDelegate {
 public:
  ParamDelegate();
  // The gesture calls (begin, value, end) in order, without resizes.
  std::vector<DelegateCall> Gestures() const;
  // The editor's resize reports, in order.
  std::vector<DelegateCall> Resizes() const;
};

// The analysis objects the layout links to, and the instance's end of the callbacks.
struct InstanceSide {
  InstanceSide();
  EditorLinks Links();

  std::unique_ptr<tovik::DiagnosticsRing> ring;
  std::unique_ptr<tovik::SpectrumAnalyzer> analyzer;
  tovik::SpectrumDiagnostics diagnostics;
  bool deltaHeld = false;
  std::vector<bool> holdCalls;
  bool spectrumEnabled = true;
  bool differenceView = false;
  bool liveAudio = true;  // handed to the next editor opened
};

// Plays audio into the analyser as the capture step would: `frames` stereo frames of a
// sine at `hz` (amplitude `amp`) with a little noise, the output a soft-clipped copy with
// `drive` dB of gain, then one analysis. Leaves the analyser ready.
void PlaySine(InstanceSide& instance, double hz, double amp, double driveDb,
              bool differenceView = false, double sampleRate = 48000.0);

class Editor {
 public:
  // Opens an editor as the plug-in does: context at the draw scale, screen scale, layout,
  // then the current parameter values pushed to the controls. With `record` the canvas
  // also logs its calls in `recorder`.
  explicit Editor(float drawScale = 1.f, float screenScale = 1.f, bool record = false);
  ~Editor();

  // Opens a new window on the same instance (after Close), built from scratch.
  void Open(float drawScale = 1.f, float screenScale = 1.f);

  IGraphics& g() { return *graphics; }
  IControl* Control(int index) { return graphics->GetControl(index); }

  // Sets a parameter in plain units and pushes it to the controls, as a host change does.
  void SetParam(int paramIdx, double plain);
  void PushParams();

  // Pointer, in logical units; `now` in seconds for the hover and tooltip clock.
  void Hover(float x, float y, double now = 0.0);
  void Press(float x, float y, IMouseMod mod = IMouseMod(true));
  void Drag(float x, float y, float dx, float dy, IMouseMod mod = IMouseMod(true));
  void Release(float x, float y, IMouseMod mod = IMouseMod(true));

  // Full repaint; then the colour at a logical point (premultiplied, opaque over the panel).
  void Render();
  IColor PixelAt(float x, float y) const;
  // Device pixels of the last frame.
  int PixelWidth() const;
  int PixelHeight() const;
  const std::uint32_t* Row(int y) const;

  // Closes the editor (destroys the context and every control), as the window closing does.
  void Close();

  ParamDelegate delegate;
  InstanceSide instance;
  std::unique_ptr<IGraphics> graphics;
  TeeCanvas* recorder = nullptr;  // owned by the graphics context

 private:
  bool record_;
};

}  // namespace tovik_ui::test
