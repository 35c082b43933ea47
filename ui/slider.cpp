/*
 * Implements the horizontal slider on the slider base. OnResize derives the track from the control
 * rectangle and grows the drawing rectangle round it; the mouse handlers choose between the entry
 * field, fine relative drags and snapping to the pointer; Draw paints label, track, fill bar,
 * handle and, while hovered or pressed, the value.
 */
#include "ui/slider.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/gui/text.h"
#include "ui/draw_helpers.h"
#include "ui/style.h"

namespace tovik_ui {

namespace {

constexpr float kHandleRadius = 17.6f;
// Fine drag: a whole track's width of travel moves the value by this much.
constexpr double kFineSpan = 0.1;
constexpr IColor kColHandleFallback{255, 40, 37, 33};

}  // namespace

Slider::Slider(IBitmap handle, IRECT bounds, int paramIdx, const char* label,
               const char* sublabel, IColor accent, bool bipolar)
    : ISliderControlBase(bounds, paramIdx, tovik::gui::EDirection::Horizontal, 1.0, 0.f),
      bounds_(bounds),
      handle_(std::move(handle)),
      label_(label ? label : ""),
      sublabel_(sublabel ? sublabel : ""),
      accent_(accent),
      bipolar_(bipolar) {
  hideCursorOnDrag_ = false;
  SetText(tovik::gui::IText(20.f, kColText, kFontId));
  SetTooltip(kSliderTooltip);
}

void Slider::OnResize() {
  // OnResize itself sets rect_ equal to drawRect_, so an equal rect_ means the layout's rectangle
  // is unchanged and bounds_ must not take the grown one.
  if (!(rect_ == drawRect_)) bounds_ = rect_;  // moved from outside: that is the new rectangle
  const IRECT b = bounds_;
  track_ = {b.L + 119.f, b.T + 20.f, b.R - 12.f, b.T + 42.f};
  SetTargetRECT(b);
  const float cy = TrackMidY();
  const float reach = kHandleRadius + 1.f;
  // COLOR at {1020, 347, 1343, 412}: the track is {1139, 367, 1331, 389}, cy 378, reach 18.6, so
  // the drawing rectangle becomes {1020, 347, 1349.6, 412}.
  rect_ = drawRect_ = b.Union({track_.L - reach, cy - reach, track_.R + reach, cy + reach});
  SetMouseIsOver(false);
  SetDirty(false);
}

IRECT Slider::EntryRect() const {
  const float mid = (track_.L + track_.R) * 0.5f;
  const IRECT& b = bounds_;
  return {mid - 60.f, b.T, mid + 60.f, b.T + 25.f};
}

void Slider::OnMouseDown(float x, float y, const IMouseMod& mod) {
  if (mod.R) {
    PromptUserInput(EntryRect());
    return;
  }
  ISliderControlBase::OnMouseDown(x, y, mod);
}

void Slider::OnMouseDrag(float x, float y, float dx, float, const IMouseMod& mod) {
  if (!IsMouseDown()) return;
  if (mod.S || mod.C) {
    // On a 192-unit track a dx of 10 moves the value by 10 / 192 x 0.1, about 0.005.
    SetValue(GetValue() + (dx / (track_.R - track_.L)) * kFineSpan);
    SetDirty(true);
    return;
  }
  SnapToMouse(x, y);
}

void Slider::OnMouseDblClick(float, float, const IMouseMod&) { SetValueToDefault(); }

void Slider::Draw(IGraphics& g) {
  const IRECT& b = bounds_;
  const float tL = track_.L;
  const float tR = track_.R;
  const float cy = TrackMidY();
  const float v = static_cast<float>(GetValue());

  DrawShadowText(g, label_, {b.L, b.T + 7.f, b.L + 109.f, b.T + 35.f}, 20.f, kColText, 0);
  if (sublabel_[0] != '\0')
    DrawShadowText(g, sublabel_, {b.L + 2.f, b.T + 35.f, b.L + 110.f, b.T + 58.f}, 14.f,
                   kColMuted, 0);

  const IRECT body{tL, cy - 6.f, tR, cy + 6.f};
  g.FillRoundRect(kColWell, body, 6.f);
  g.DrawRoundRect(kColSliderFrame, body, 6.f, 0.8f);

  const float x = v * (tR - tL) + tL;
  const float origin = bipolar_ ? (tL + tR) * 0.5f : tL;
  // No bar within half a unit of the origin, as for a bipolar slider at its centre.
  if (std::fabs(x - origin) > 0.5f)
    g.FillRoundRect(accent_, {std::min(x, origin), cy - 3.f, std::max(x, origin), cy + 3.f}, 3.f);

  if (handle_.IsValid()) {
    g.DrawFittedBitmap(handle_,
                       {x - kHandleRadius, cy - kHandleRadius, x + kHandleRadius, cy + kHandleRadius});
  } else {
    // As with the knob, the flat fallback has 1/1.1 of the image's radius.
    g.FillCircle(kColHandleFallback, x, cy, kHandleRadius / 1.1f);
  }

  if (bipolar_) {
    DrawShadowText(g, "Dark", {tL, b.T + 43.f, tL + 62.f, b.T + 65.f}, 13.f, kColMuted, 0);
    DrawShadowText(g, "Bright", {tR - 63.f, b.T + 43.f, tR, b.T + 65.f}, 13.f, kColMuted, 2);
  }

  const tovik::Param* param = GetParam();
  // The value shows only while hovered or pressed, just above the track's centre.
  if (param && (GetMouseIsOver() || IsMouseDown())) {
    const float mid = (tL + tR) * 0.5f;
    DrawParamValue(g, *param, {mid - 55.f, b.T - 4.f, mid + 55.f, b.T + 17.f}, 13.f, accent_, 1);
  }
}

}  // namespace tovik_ui
