/*
 * Implements the rotary control on the knob base: the base turns vertical drags into the parameter
 * value, and this class decides which presses become drags, where the control takes the mouse and
 * how it is painted. Draw paints the body (face, pointer and arcs) from the current value, then
 * the texts, whose places depend on compact_ and on whether a sublabel was given. ValueRect serves
 * both the drawing and the click test, so the entry field opens exactly over the drawn value.
 */
#include "ui/knob.h"

#include <cmath>
#include <utility>

#include "framework/gui/text.h"
#include "ui/draw_helpers.h"
#include "ui/style.h"

namespace tovik_ui {

namespace {

constexpr float kArcStart = -135.f;
constexpr float kArcSweep = 270.f;
constexpr float kFaceScale = 1.1f;
// Below this the value arc would be a dot: draw none.
constexpr float kArcThreshold = 0.0001f;
// The glow arc's outer edge lies this far outside the knob's radius (r + 13 + 21 / 2), plus a
// unit for antialiasing.
constexpr float kArcReach = 24.5f;
// Fallback cap when the face image is missing.
constexpr IColor kColFaceFallback{255, 40, 37, 33};

}  // namespace

Knob::Knob(IBitmap face, float cx, float cy, float r, int paramIdx, const char* label,
           const char* sublabel, IColor accent, bool compact)
    : IKnobControlBase(DrawBounds(cx, cy, r, compact), paramIdx,
                       tovik::gui::EDirection::Vertical, 4.0),
      face_(std::move(face)),
      cx_(cx),
      cy_(cy),
      r_(r),
      label_(label ? label : ""),
      sublabel_(sublabel ? sublabel : ""),
      accent_(accent),
      compact_(compact) {
  // The base was given the larger drawing rectangle; the mouse area is narrowed back to Bounds so
  // the arc's glow does not take presses meant for neighbouring controls.
  SetTargetRECT(Bounds(cx, cy, r, compact));
  hideCursorOnDrag_ = false;
  SetText(tovik::gui::IText(24.f, kColText, kFontId));
  SetTooltip(kKnobTooltip);
}

IRECT Knob::Bounds(float cx, float cy, float r, bool compact) {
  // Compact knobs keep 16 units round the cap and reach 170 to the right for their texts; full
  // knobs keep 20 units round it and reach 107 below for label, sublabel and value.
  if (compact) return {cx - r - 16.f, cy - r - 16.f, cx + r + 170.f, cy + r + 16.f};
  return {cx - r - 20.f, cy - r - 20.f, cx + r + 20.f, cy + r + 107.f};
}

IRECT Knob::DrawBounds(float cx, float cy, float r, bool compact) {
  const float reach = r + kArcReach;
  // For DRIVE (cx 700, cy 405, r 91): Bounds is {589, 294, 811, 603} and the arc square is {584.5,
  // 289.5, 815.5, 520.5}, so the union is {584.5, 289.5, 815.5, 603}.
  return Bounds(cx, cy, r, compact).Union({cx - reach, cy - reach, cx + reach, cy + reach});
}

IRECT Knob::ValueRect() const {
  if (compact_) return {cx_ + r_ + 25.f, cy_ + 2.f, cx_ + r_ + 125.f, cy_ + 40.f};
  if (sublabel_[0] == '\0') return {cx_ - r_ - 20.f, cy_ + r_ + 50.f, cx_ + r_ + 20.f, cy_ + r_ + 84.f};
  return {cx_ - r_ - 25.f, cy_ + r_ + 76.f, cx_ + r_ + 25.f, cy_ + r_ + 99.f};
}

IRECT Knob::GetKnobDragBounds() { return {cx_ - r_, cy_ - r_, cx_ + r_, cy_ + r_}; }

void Knob::OnMouseDown(float x, float y, const IMouseMod& mod) {
  // Returning before the base handler keeps this press from starting a drag.
  if (mod.R || ValueRect().Contains(x, y)) {
    PromptUserInput(ValueRect());
    return;
  }
  IKnobControlBase::OnMouseDown(x, y, mod);
}

void Knob::OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) {
  if (IsMouseDown()) IKnobControlBase::OnMouseDrag(x, y, dx, dy, mod);
}

void Knob::OnMouseDblClick(float, float, const IMouseMod&) { SetValueToDefault(); }

void Knob::Draw(IGraphics& g) {
  DrawBody(g, static_cast<float>(GetValue()));
  DrawTexts(g);
}

void Knob::DrawBody(IGraphics& g, float v) const {
  const float r = r_;
  const float faceR = kFaceScale * r;
  if (face_.IsValid()) {
    g.DrawFittedBitmap(face_, {cx_ - faceR, cy_ - faceR, cx_ + faceR, cy_ + faceR});
  } else {
    g.FillCircle(kColFaceFallback, cx_, cy_, r);
  }

  // Degrees clockwise from straight up: v 0 gives -135, v 0.5 gives 0 (pointer up), v 1 gives 135;
  // x takes sin and y minus cos to match.
  const float theta = v * kArcSweep + kArcStart;
  const float phi = theta * 3.1415927f / 180.f;
  const float rho = r - 7.f;
  const float s = std::sin(phi);
  const float c = std::cos(phi);
  // The pointer runs from 0.65 to 0.94 of r - 7, short of the cap's rim.
  g.DrawLine(kColText, cx_ + s * rho * 0.65f, cy_ - c * rho * 0.65f, cx_ + s * rho * 0.94f,
             cy_ - c * rho * 0.94f, 3.2f);

  const float arcR = r + 13.f;
  const float arcEnd = kArcStart + kArcSweep;
  g.DrawArc(kColWell, cx_, cy_, arcR, kArcStart, arcEnd, 14.f);
  g.DrawArc(kColKnobTrack, cx_, cy_, arcR, kArcStart, arcEnd, 9.f);
  // The well and track are always drawn in full; the glow, value band and highlight are layered on
  // top from the start angle to theta, and skipped when v is near zero.
  if (v > kArcThreshold) {
    g.DrawArc(accent_.WithAlpha(22), cx_, cy_, arcR, kArcStart, theta, 21.f);
    g.DrawArc(accent_, cx_, cy_, arcR, kArcStart, theta, 9.f);
    g.DrawArc(kColArcHighlight, cx_, cy_, r + 11.f, kArcStart, theta, 1.2f);
  }
}

void Knob::DrawTexts(IGraphics& g) const {
  const float r = r_;
  const tovik::Param* param = GetParam();
  if (compact_) {
    DrawShadowText(g, label_, {cx_ + r + 25.f, cy_ - 36.f, cx_ + r + 168.f, cy_}, 23.f, kColText,
                   0);
    if (param) DrawParamValue(g, *param, ValueRect(), 24.f, accent_, 0);
    return;
  }
  DrawShadowText(g, label_, {cx_ - r - 30.f, cy_ + r + 18.f, cx_ + r + 30.f, cy_ + r + 51.f},
                 25.f, kColText, 1);
  // Full style: with no sublabel the value takes the sublabel's place and is always shown; with
  // one, the value goes in the row below and appears only under the pointer or during a press.
  if (sublabel_[0] == '\0') {
    if (param) DrawParamValue(g, *param, ValueRect(), 29.f, accent_, 1);
    return;
  }
  DrawShadowText(g, sublabel_, {cx_ - r - 30.f, cy_ + r + 51.f, cx_ + r + 30.f, cy_ + r + 76.f},
                 16.f, kColMuted, 1);
  if (param && (GetMouseIsOver() || IsMouseDown()))
    DrawParamValue(g, *param, ValueRect(), 17.f, accent_, 1);
}

}  // namespace tovik_ui
