#pragma once
// The control bases the editor's controls derive from: rotary knob, slider, switch and the
// corner resizer.

#include "framework/gui/control.h"

namespace tovik::gui {

enum class EDirection { Vertical, Horizontal };

// Rotary control: vertical drag with gearing over the drag bounds, wheel steps.
class IKnobControlBase : public IControl {
 public:
  IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                   EDirection direction = EDirection::Vertical, double gearing = 4.0);

  // Records the press (mouse-down flag, which a control may use to show its value) and takes
  // the current value as the drag value.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // Clears the mouse-down flag and marks for redraw.
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  // drag value += -dy / (drag bounds height) / gearing (x10 gearing with Shift or Ctrl),
  // clamped to [0, 1] (snapped for stepped parameters); set, marked, sent.
  void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
  // value += 0.01 per notch (0.001 with Shift or Ctrl); marked (clamps) and sent.
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

  // The rectangle whose height scales drag distance. Default: the control rectangle.
  virtual IRECT GetKnobDragBounds() { return rect_; }

  bool IsMouseDown() const { return mouseDown_; }
  double GetGearing() const { return gearing_; }
  void SetGearing(double g) { gearing_ = g; }

 protected:
  EDirection direction_;
  double gearing_;
  double dragValue_ = 0.0;
  bool mouseDown_ = false;
  bool hideCursorOnDrag_ = false;
};

// Linear control over a track rectangle.
class ISliderControlBase : public IControl {
 public:
  ISliderControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                     EDirection direction = EDirection::Horizontal, double gearing = 1.0,
                     float handleSize = 0.f);

  // Sets the mouse-down flag; unless the parameter is stepped, snaps to the pointer; takes
  // the value as the drag value.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // Clears the mouse-down flag; marks for redraw without sending.
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  // Default drag: snap to the pointer.
  void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
  // value += 0.01 per notch (0.001 with Shift or Ctrl); marked (clamps) and sent.
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

  // value = (clamp(pos, track start, track end) - start) / (end - start), rounded to the
  // nearest 0.001 (halves away from zero), clamped to [0, 1], set, marked and sent.
  void SnapToMouse(float x, float y);

  bool IsMouseDown() const { return mouseDown_; }
  const IRECT& GetTrack() const { return track_; }

 protected:
  IRECT track_;  // set by the derived control's OnResize (default: the control rectangle)
  EDirection direction_;
  double gearing_;
  float handleSize_;
  double dragValue_ = 0.0;
  bool mouseDown_ = false;
  bool hideCursorOnDrag_ = false;
};

// Switch: each press (not with the right button) steps the value; two states toggle 0 <-> 1.
class ISwitchControlBase : public IControl {
 public:
  ISwitchControlBase(const IRECT& bounds, int paramIdx = kNoParameter, int numStates = 2);

  // States = parameter max - min + 1 when bound to a parameter.
  void OnInit() override;
  // Right button: nothing. Otherwise 2 states: 1.0 if the value is exactly 0.0, else 0.0;
  // n states: value + 1/(n-1), wrapping to 0 past 1. Sets the mouse-down flag, marks, sends.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // Clears the mouse-down flag; marks for redraw without sending.
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;

  int NStates() const { return numStates_; }
  bool IsMouseDown() const { return mouseDown_; }

 protected:
  int numStates_;
  bool mouseDown_ = false;
};

// The corner resizer: attached through IGraphics::AttachCornerResizer, drawn last, rescaled on
// every resize to the bottom-right square of `size` device-independent units.
class ICornerResizerControl : public IControl {
 public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size);

  // Rectangle = (W - size/drawScale, H - size/drawScale, W, H); clears the hover flag.
  void OnRescale() override;
  // Any button: the graphics context enters drag-resize mode.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // Back to draw scale 1.0, asking the host to follow.
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  // First pointer-over sets the diagonal resize cursor and remembers the previous one.
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  // Restores the remembered cursor.
  void OnMouseOut() override;

 protected:
  float size_;
  IRECT initialGraphicsBounds_;
  ECursor previousCursor_ = ECursor::Arrow;
  bool cursorSet_ = false;
};

}  // namespace tovik::gui
