/*
 * Default mouse handling for the knob, slider, switch and corner-resizer bases. Handlers that
 * change a value call SetValue and then SetDirty(true), which clamps the value to [0, 1] and sends
 * it to the host; presses and releases that only change the look call SetDirty(false). A knob adds
 * drag deltas to dragValue_, a running unsnapped value, while a slider maps the pointer position
 * straight onto its track. The resizer passes presses to the graphics context and remembers the
 * cursor it replaced.
 */
#include "framework/gui/control_bases.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/graphics.h"
#include "framework/param.h"

namespace tovik::gui {
namespace {

// Shift or Ctrl means fine adjustment: ten times the knob gearing, or a tenth of the wheel step.
bool Fine(const IMouseMod& mod) { return mod.S || mod.C; }

// A stepped parameter only takes values on its steps.
double SnapToParam(const Param* p, double normalised) {
  if (p == nullptr || !p->stepped()) return normalised;
  // Goes through plain units so that constrain can put the value on one of the parameter's steps.
  return p->toNormalised(p->constrain(p->fromNormalised(normalised)));
}

}  // namespace

// --- Knob

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction,
                                   double gearing)
    : IControl(bounds, paramIdx), direction_(direction), gearing_(gearing) {}

void IKnobControlBase::OnMouseDown(float, float, const IMouseMod&) {
  mouseDown_ = true;
  dragValue_ = GetValue();
  SetDirty(false);
}

void IKnobControlBase::OnMouseUp(float, float, const IMouseMod&) {
  mouseDown_ = false;
  SetDirty(false);
}

void IKnobControlBase::OnMouseDrag(float, float, float dx, float dy, const IMouseMod& mod) {
  // Only a drag that this knob's own press started moves it (not the press of a double-click).
  if (!mouseDown_) return;
  const double gearing = Fine(mod) ? gearing_ * 10.0 : gearing_;
  const IRECT b = GetKnobDragBounds();
  if (direction_ == EDirection::Vertical) {
    if (b.H() <= 0.f) return;
    // Screen y grows downward, so T - B is negative and dragging up raises the value: with T=0,
    // B=100 and gearing 4, dy=+20 gives 20 / -100 / 4 = -0.05.
    dragValue_ += double(dy) / double(b.T - b.B) / gearing;
  } else {
    if (b.W() <= 0.f) return;
    dragValue_ += double(dx) / double(b.R - b.L) / gearing;
  }
  // Clamping dragValue_ itself means that after overshooting an end, reversing the drag moves the
  // value at once.
  dragValue_ = std::clamp(dragValue_, 0.0, 1.0);
  // Only the stored value is snapped; dragValue_ keeps the unsnapped sum, so small moves on a
  // stepped parameter add up until they reach a step.
  SetValue(SnapToParam(GetParam(), dragValue_));
  SetDirty(true);
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
  // No clamp here because SetDirty clamps before sending: 0.5 with d=3 gives 0.53.
  SetValue(GetValue() + (Fine(mod) ? 0.001 : 0.01) * double(d));
  SetDirty(true);
}

// --- Slider

ISliderControlBase::ISliderControlBase(const IRECT& bounds, int paramIdx, EDirection direction,
                                       double gearing, float handleSize)
    : IControl(bounds, paramIdx),
      track_(bounds),
      direction_(direction),
      gearing_(gearing),
      handleSize_(handleSize) {}

void ISliderControlBase::OnMouseDown(float x, float y, const IMouseMod&) {
  mouseDown_ = true;
  const Param* p = GetParam();
  // A stepped parameter does not jump on the press; it follows the pointer only once dragging
  // begins.
  if (p == nullptr || !p->stepped()) SnapToMouse(x, y);
  dragValue_ = GetValue();
}

void ISliderControlBase::OnMouseUp(float, float, const IMouseMod&) {
  mouseDown_ = false;
  SetDirty(false);
}

void ISliderControlBase::OnMouseDrag(float x, float y, float, float, const IMouseMod&) {
  SnapToMouse(x, y);
}

void ISliderControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
  SetValue(GetValue() + (Fine(mod) ? 0.001 : 0.01) * double(d));
  SetDirty(true);
}

void ISliderControlBase::SnapToMouse(float x, float y) {
  // The handle's centre travels between the ends of the track, inset by half its size.
  const float inset = handleSize_ * 0.5f;
  double v = 0.0;
  if (direction_ == EDirection::Horizontal) {
    const float lo = track_.L + inset, hi = track_.R - inset;
    // A track no longer than the handle gives no position, and the value is left as it was.
    if (hi <= lo) return;
    // With L=0, R=110 and a handle of 10, lo=5 and hi=105; x=55 gives 0.5, and any x past 105
    // gives 1.
    v = (double(std::clamp(x, lo, hi)) - lo) / (double(hi) - lo);
  } else {
    const float lo = track_.T + inset, hi = track_.B - inset;
    if (hi <= lo) return;
    // Inverted: the bottom of the track gives 0 and the top gives 1.
    v = (double(hi) - std::clamp(y, lo, hi)) / (double(hi) - lo);
  }
  v = std::round(v * 1000.0) / 1000.0;  // halves away from zero
  SetValue(std::clamp(v, 0.0, 1.0));
  SetDirty(true);
}

// --- Switch

ISwitchControlBase::ISwitchControlBase(const IRECT& bounds, int paramIdx, int numStates)
    : IControl(bounds, paramIdx), numStates_(std::max(numStates, 2)) {}

void ISwitchControlBase::OnInit() {
  if (const Param* p = GetParam())
    numStates_ = std::max(2, int(std::lround(p->maxValue() - p->minValue())) + 1);
}

void ISwitchControlBase::OnMouseDown(float, float, const IMouseMod& mod) {
  if (mod.R) return;
  double v = GetValue();
  if (numStates_ == 2) {
    // Any nonzero value, including a fraction pushed by the host, turns to 0.
    v = v == 0.0 ? 1.0 : 0.0;
  } else {
    v += 1.0 / double(numStates_ - 1);
    // With 3 states the value steps 0, 0.5, 1.0, then 1.5 wraps to 0; the margin keeps a sum that
    // lands just above 1.0, such as three steps of 1/3, from wrapping early.
    if (v > 1.0 + 1e-9) v = 0.0;
  }
  SetValue(v);
  mouseDown_ = true;
  SetDirty(true);
}

void ISwitchControlBase::OnMouseUp(float, float, const IMouseMod&) {
  mouseDown_ = false;
  SetDirty(false);
}

// --- Corner resizer

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size)
    : IControl(graphicsBounds), size_(size), initialGraphicsBounds_(graphicsBounds) {}

void ICornerResizerControl::OnRescale() {
  IGraphics* g = GetUI();
  if (g == nullptr) return;
  const float w = float(g->Width()), h = float(g->Height());
  // size_ is in device-independent units, so it is divided by the draw scale: size 20 at draw
  // scale 2 gives a side of 10 logical units.
  const float side = size_ / g->GetDrawScale();
  SetTargetAndDrawRECTs({w - side, h - side, w, h});
  // The square has moved, so the hover flag is cleared directly, without a redraw.
  mouseIsOver_ = false;
}

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod&) {
  if (IGraphics* g = GetUI()) g->StartDragResize();
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&) {
  // Keeps the logical width and height and sets the draw scale back to 1.
  if (IGraphics* g = GetUI()) g->Resize(g->Width(), g->Height(), 1.f, true);
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  if (!cursorSet_) {
    // cursorSet_ makes this happen once per hover, so later over events cannot overwrite
    // previousCursor_ with the resize cursor itself.
    if (IGraphics* g = GetUI()) previousCursor_ = g->SetMouseCursor(ECursor::SizeNWSE);
    cursorSet_ = true;
  }
  IControl::OnMouseOver(x, y, mod);
}

void ICornerResizerControl::OnMouseOut() {
  if (cursorSet_) {
    if (IGraphics* g = GetUI()) g->SetMouseCursor(previousCursor_);
    cursorSet_ = false;
  }
  IControl::OnMouseOut();
}

}  // namespace tovik::gui
