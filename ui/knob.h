#pragma once
// The rotary control: a knob-face image with a pointer, a 270-degree value arc in the accent
// colour, a label, an optional sublabel and the parameter's value. Full style puts the texts
// under the knob, compact style to its right.

#include "framework/gui/control_bases.h"
#include "framework/gui/graphics.h"

namespace tovik_ui {

using tovik::gui::IBitmap;
using tovik::gui::IColor;
using tovik::gui::IGraphics;
using tovik::gui::IMouseMod;
using tovik::gui::IRECT;

inline constexpr const char* kKnobTooltip =
    "Drag to adjust. Shift for fine control. Click the value to type. Double-click the knob "
    "to reset.";

class Knob : public tovik::gui::IKnobControlBase {
 public:
  // label and sublabel are not copied and must outlive the knob; "" for no sublabel.
  Knob(IBitmap face, float cx, float cy, float r, int paramIdx, const char* label,
       const char* sublabel, IColor accent, bool compact);

  // Right button, or a press on the value: the entry field over the value. Otherwise a drag.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // Only a press that started a drag moves the knob: one that opened the entry field does not.
  void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
  // Anywhere on the knob, whatever the modifiers: back to the default.
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;
  // The square the knob cap sits in: a full sweep takes four times its height.
  IRECT GetKnobDragBounds() override;

  // Where the value is drawn and where a click opens the entry field.
  IRECT ValueRect() const;

  // The control rectangle of a knob of this style: where it takes the mouse (its target
  // rectangle). Its drawing rectangle, GetRECT(), is this grown to hold the whole value arc
  // with its glow, which would otherwise be cut flat at the rectangle's edges.
  static IRECT Bounds(float cx, float cy, float r, bool compact);
  static IRECT DrawBounds(float cx, float cy, float r, bool compact);

 private:
  void DrawBody(IGraphics& g, float v) const;
  void DrawTexts(IGraphics& g) const;

  IBitmap face_;
  float cx_;
  float cy_;
  float r_;
  const char* label_;
  const char* sublabel_;
  IColor accent_;
  bool compact_;
};

}  // namespace tovik_ui
