#pragma once
// The resize grip in the bottom-right corner: three diagonal hatch marks, amber under the
// pointer. Press, drag, double-click and cursor come from the corner resizer base.

#include "framework/gui/control_bases.h"
#include "framework/gui/graphics.h"

namespace tovik_ui {

class ResizeGrip : public tovik::gui::ICornerResizerControl {
 public:
  // `initial` is the rectangle until the first rescale moves the grip into its corner; the
  // whole 1400 x 700 editor is the reset bounds.
  ResizeGrip(const tovik::gui::IRECT& initial, float size);
  void Draw(tovik::gui::IGraphics& g) override;
};

}  // namespace tovik_ui
