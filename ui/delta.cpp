/*
 * A momentary hold control. A left press calls the hold callback with true and a release calls it
 * with false. The stored value records the held state, and Draw uses it to light the plate and the
 * text.
 */
#include "ui/delta.h"

#include "ui/draw_helpers.h"
#include "ui/style.h"

namespace tovik_ui {

using tovik::gui::IGraphics;
using tovik::gui::IMouseMod;
using tovik::gui::IRECT;

Delta::Delta(tovik::gui::IBitmap plate, const IRECT& bounds, std::function<void(bool)> hold)
    : IControl(bounds), plate_(std::move(plate)), hold_(std::move(hold)) {
  SetTooltip("Hold to hear the difference.");
}

void Delta::SetHeld(bool held) {
  // Tells the callback before storing the value, so the audio side switches first; an empty
  // callback only changes the look.
  if (hold_) hold_(held);
  SetValue(held ? 1.0 : 0.0);
  SetDirty(false);
}

void Delta::OnMouseDown(float, float, const IMouseMod& mod) {
  if (mod.L) SetHeld(true);
}

void Delta::OnMouseDblClick(float x, float y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }

void Delta::OnMouseUp(float, float, const IMouseMod&) { SetHeld(false); }

void Delta::Draw(IGraphics& g) {
  const bool on = GetValue() > 0.5;
  DrawButtonPlate(g, plate_, rect_, on, GetMouseIsOver(), on);
  DrawShadowText(g, "DELTA", rect_, 17.f, on ? kColAmber : kColText, 1);
}

}  // namespace tovik_ui
