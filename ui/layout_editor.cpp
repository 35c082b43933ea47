/*
 * Builds one editor window: loads the font and three images, sets the mouse, tooltip and scale
 * options, then creates every control from fixed placement tables and attaches them in a set
 * order. The panel goes first and ignores the mouse, so it lies under everything and never takes a
 * press. The placement tables' strings are static, so they outlive the knobs and sliders that keep
 * the pointers. Callbacks from EditorLinks pass through OrNothing so controls can call them
 * without a check.
 */
#include "ui/layout_editor.h"

#include <memory>
#include <utility>

#include "dsp/param_index.h"
#include "ui/button.h"
#include "ui/delta.h"
#include "ui/knob.h"
#include "ui/meter.h"
#include "ui/panel.h"
#include "ui/resize_grip.h"
#include "ui/slider.h"
#include "ui/spectrum.h"
#include "ui/style.h"

namespace tovik_ui {

using tovik::gui::EUIResizerMode;
using tovik::gui::IBitmap;
using tovik::gui::IControl;
using tovik::gui::IGraphics;
using tovik::gui::IRECT;
using tovik::gui::kNoTag;

namespace {

// One knob as passed to the Knob constructor: centre, cap radius, parameter index, texts and
// style.
struct KnobPlacement {
  float cx, cy, r;
  int param;
  const char* label;
  const char* sublabel;
  IColor accent;
  bool compact;
};

struct SliderPlacement {
  IRECT bounds;
  int param;
  const char* label;
  const char* sublabel;
  IColor accent;
  bool bipolar;
};

constexpr KnobPlacement kMainKnobs[] = {
    {700, 405, 91, tovik::kDrive, "DRIVE", "", kColAmber, false},
    {501, 420, 66, tovik::kWarmth, "WARMTH", "Smooth body", kColAmber, false},
    {899, 420, 66, tovik::kBite, "BITE", "Edge & texture", kColOrange, false},
};
constexpr SliderPlacement kSliders[] = {
    {{61, 347, 384, 412}, tovik::kBassProtect, "BASS", "Protect", kColAmber, false},
    {{1020, 347, 1343, 412}, tovik::kColor, "COLOR", "", kColOrange, true},
};
// Attached after the sliders: they overlap the sliders' lower edge and take the mouse there.
constexpr KnobPlacement kCompactKnobs[] = {
    {174, 465, 43, tovik::kMix, "MIX", "", kColAmber, true},
    {1085, 465, 43, tovik::kOutput, "OUTPUT", "", kColAmber, true},
};

constexpr IRECT kMeterRect{1090, 27, 1330, 45};
constexpr IRECT kSpectrumRect{43, 111, 1357, 278};
constexpr IRECT kAutoRect{1260, 465, 1358, 504};
constexpr IRECT kActiveRect{73, 639, 229, 675};
constexpr IRECT kDeltaRect{610, 628, 790, 662};
constexpr IRECT kQualityRect{1150, 634, 1322, 674};
constexpr IRECT kGripInitialRect{1375, 675, 1399, 699};
constexpr float kGripSize = 26.f;

constexpr const char* kAutoTip = "Fixed wet-only Drive compensation.";
constexpr const char* kActiveTip = "Enable processing or return aligned unity dry.";
constexpr const char* kQualityTip =
    "Standard 2x or High 8x. Both paths remain prepared; latency is 24 samples.";
constexpr const char* kGripTip = "Drag to scale the entire interface. Double-click for 100%.";

std::function<void(bool)> OrNothing(const std::function<void(bool)>& f) {
  // An empty function becomes a no-op, so Spectrum and Delta may call their callbacks
  // unconditionally.
  return f ? f : [](bool) {};
}

void AttachKnobs(IGraphics& g, const IBitmap& face, const KnobPlacement* knobs, int count) {
  for (int i = 0; i < count; ++i) {
    const KnobPlacement& k = knobs[i];
    // Every knob, main or compact, shares the one face image.
    g.AttachControl(std::make_unique<Knob>(face, k.cx, k.cy, k.r, k.param, k.label, k.sublabel,
                                           k.accent, k.compact));
  }
}

void AttachButton(IGraphics& g, const IRECT& bounds, int param, const IBitmap& plate,
                  ButtonKind kind, const char* tooltip) {
  auto button = std::make_unique<Button>(bounds, param, plate, kind);
  button->SetTooltip(tooltip);
  g.AttachControl(std::move(button));
}

}  // namespace

void LayoutEditor(IGraphics& g, const EditorLinks& links) {
  // A missing resource is reported by the graphics context; the editor still opens and the
  // controls draw without it.
  g.LoadFont(kFontId, kFontFile);
  // An image that fails to load is still passed on; the panel, knobs, sliders and plate drawing
  // test IsValid and draw a flat fallback instead.
  const IBitmap backgroundImage = g.LoadBitmap(kBackgroundFile, 1, false, 0);
  const IBitmap knobFaceImage = g.LoadBitmap(kKnobFaceFile, 1, false, 0);
  const IBitmap plateImage = g.LoadBitmap(kPlateFile, 1, false, 0);

  g.EnableMouseOver(true);
  g.EnableTooltips(true);
  // The grip may scale the editor from 65% to 150% of its design size.
  g.SetScaleConstraints(0.65f, 1.5f);

  auto panel = std::make_unique<Panel>(IRECT(0.f, 0.f, float(g.Width()), float(g.Height())),
                                       backgroundImage, links.diagnostics);
  panel->SetIgnoreMouse(true);
  g.AttachControl(std::move(panel), kNoTag, "");

  auto meter = std::make_unique<Meter>(kMeterRect);
  meter->SetIgnoreMouse(true);
  // The tag lets the instance look up the meter to set its value.
  g.AttachControl(std::move(meter), kMeterTag, "");

  // links.analyzer and links.diagnostics are dereferenced here, so both must be set; the spectrum
  // keeps references to them.
  auto spectrum = std::make_unique<Spectrum>(plateImage, kSpectrumRect, *links.analyzer,
                                             *links.diagnostics, OrNothing(links.onEnableChanged),
                                             OrNothing(links.onDifferenceChanged));
  spectrum->SetLiveAudio(links.liveAudio);
  g.AttachControl(std::move(spectrum), kSpectrumTag, "");

  // The counts 3 and 2 are the arrays' lengths and must change with them.
  AttachKnobs(g, knobFaceImage, kMainKnobs, 3);
  for (const SliderPlacement& s : kSliders) {
    g.AttachControl(std::make_unique<Slider>(knobFaceImage, s.bounds, s.param, s.label,
                                             s.sublabel, s.accent, s.bipolar));
  }
  AttachKnobs(g, knobFaceImage, kCompactKnobs, 2);

  AttachButton(g, kAutoRect, tovik::kAuto, plateImage, ButtonKind::Auto, kAutoTip);
  AttachButton(g, kActiveRect, tovik::kActive, plateImage, ButtonKind::Active, kActiveTip);
  g.AttachControl(std::make_unique<Delta>(plateImage, kDeltaRect, OrNothing(links.onDeltaHold)),
                  kDeltaTag, "");
  AttachButton(g, kQualityRect, tovik::kQuality, plateImage, ButtonKind::Quality, kQualityTip);

  auto grip = std::make_unique<ResizeGrip>(kGripInitialRect, kGripSize);
  grip->SetTooltip(kGripTip);
  // Scale mode: dragging the grip rescales the whole interface rather than changing the layout's
  // size.
  g.AttachCornerResizer(std::move(grip), EUIResizerMode::Scale, false);
}

}  // namespace tovik_ui
