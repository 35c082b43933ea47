/*
 * Draws the resize grip as three diagonal strokes; the corner resizer base does everything else,
 * and the constructor sets both the drawing and the mouse rectangle to the initial one.
 */
#include "ui/resize_grip.h"

#include "ui/style.h"

namespace tovik_ui {

using tovik::gui::IGraphics;
using tovik::gui::IRECT;

ResizeGrip::ResizeGrip(const IRECT& initial, float size)
    : ICornerResizerControl(IRECT(0.f, 0.f, 1400.f, 700.f), size) {
  rect_ = initial;
  targetRect_ = initial;
}

void ResizeGrip::Draw(IGraphics& g) {
  const IColor& c = GetMouseIsOver() ? kColAmber : kColMuted;
  const float r = rect_.R;
  const float b = rect_.B;
  for (float reach : {9.f, 14.f, 19.f}) g.DrawLine(c, r - reach, b - 3.f, r - 3.f, b - reach, 1.4f);
}

}  // namespace tovik_ui
