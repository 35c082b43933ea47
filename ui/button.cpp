/*
 * Draws one two-state switch in the look chosen by its kind. A value above 0.5 counts as on.
 * ACTIVE draws a lamp and a label. AUTO and HQ draw a bitmap plate with a label, and only AUTO
 * lights its plate.
 */
#include "ui/button.h"

#include "ui/draw_helpers.h"
#include "ui/style.h"

namespace tovik_ui {

using tovik::gui::IGraphics;
using tovik::gui::IRECT;

Button::Button(const IRECT& bounds, int paramIdx, tovik::gui::IBitmap plate, ButtonKind kind)
    : ISwitchControlBase(bounds, paramIdx, 2), plate_(std::move(plate)), kind_(kind) {}

void Button::Draw(IGraphics& g) {
  const bool on = GetValue() > 0.5;
  if (kind_ == ButtonKind::Active) {
    DrawActive(g, on);
  } else {
    DrawPlated(g, on);
  }
}

void Button::DrawActive(IGraphics& g, bool on) {
  // The glow (radius 13) is drawn before the lamp core (radius 6), so the core sits on top of it.
  // The label starts 30 px from the left edge, clear of the lamp.
  const float lampX = rect_.L + 11.f;
  const float mid = rect_.MH();
  if (on) g.FillCircle(kColActiveGlow, lampX, mid, 13.f);
  g.FillCircle(on ? kColAmber : kColMuted, lampX, mid, 6.f);
  DrawShadowText(g, on ? "ACTIVE" : "BYPASS", IRECT(rect_.L + 30.f, rect_.T, rect_.R, rect_.B),
                 20.f, kColText, 0);
}

void Button::DrawPlated(IGraphics& g, bool on) {
  const bool isAuto = kind_ == ButtonKind::Auto;
  // The plate lights only for AUTO when on. HQ shows its state through the label text alone.
  DrawButtonPlate(g, plate_, rect_, isAuto && on, GetMouseIsOver(), false);
  if (isAuto) {
    DrawShadowText(g, "AUTO", rect_, 19.f, kColText, 1);
    return;
  }
  DrawShadowText(g, on ? "HQ  HIGH" : "HQ  STD", rect_, 16.f, kColText, 1);
  const float mid = rect_.MH();
  // A small downward triangle near the right edge: its base runs from R-17 to R-9 at mid-2 and its
  // tip is at R-13, mid+3.
  g.FillTriangle(kColMuted, rect_.R - 17.f, mid - 2.f, rect_.R - 9.f, mid - 2.f, rect_.R - 13.f,
                 mid + 3.f);
}

}  // namespace tovik_ui
