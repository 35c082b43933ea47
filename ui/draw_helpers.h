#pragma once
// The three drawing operations every control shares. Stateless; main thread, while drawing.

#include "framework/gui/bitmap.h"
#include "framework/gui/geometry.h"
#include "framework/gui/graphics.h"

namespace tovik {
class Param;
}

namespace tovik_ui {

using tovik::gui::IBitmap;
using tovik::gui::IColor;
using tovik::gui::IGraphics;
using tovik::gui::IRECT;

// One line of caption text with a drop shadow one unit right and down. align: 0 near,
// 1 centre, 2 far.
void DrawShadowText(IGraphics& g, const char* text, const IRECT& rect, float size,
                    const IColor& colour, int align);

// One frame of the plate sheet scaled into rect: lit picks the lower row, and the lighter
// variant shows while (lit ? pressed : hover).
void DrawButtonPlate(IGraphics& g, const IBitmap& plate, const IRECT& rect, bool lit, bool hover,
                     bool pressed);

// The parameter's current value as display text, with " unit" when it has one.
void DrawParamValue(IGraphics& g, const tovik::Param& param, const IRECT& rect, float size,
                    const IColor& colour, int align);

}  // namespace tovik_ui
