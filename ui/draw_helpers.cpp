/*
 * Drawing routines the controls share, holding no state: text with a drop shadow, a button plate
 * cut from one frame of a sprite sheet (or a flat rounded face when the sheet failed to load), and
 * a parameter's display text with its unit.
 */
#include "ui/draw_helpers.h"

#include <string>

#include "framework/param.h"
#include "ui/style.h"

namespace tovik_ui {

using tovik::gui::EAlign;
using tovik::gui::EVAlign;
using tovik::gui::IText;

namespace {

constexpr float kPlateFrameW = 857.f;
constexpr float kPlateFrameH = 235.f;

// Without the plate sheet the buttons still need a visible, state-dependent face.
void DrawPlateWithoutImage(IGraphics& g, const IRECT& rect, bool lit, bool light) {
  const IColor face = light ? IColor(255, 34, 32, 28) : IColor(255, 20, 19, 17);
  g.FillRoundRect(face, rect, 4.f);
  g.DrawRoundRect(lit ? kColAmber : kColSliderFrame, rect.GetPadded(-1.f), 4.f, 1.5f);
}

}  // namespace

void DrawShadowText(IGraphics& g, const char* text, const IRECT& rect, float size,
                    const IColor& colour, int align) {
  IText style(size, kColShadow, kFontId, static_cast<EAlign>(align), EVAlign::Middle);
  // The shadow is drawn first and the same style is then recoloured, so the caption lands on top
  // of its own shadow.
  g.DrawText(style, text, rect.GetTranslated(1.f, 1.f));
  style.fgColor = colour;
  g.DrawText(style, text, rect);
}

void DrawButtonPlate(IGraphics& g, const IBitmap& plate, const IRECT& rect, bool lit, bool hover,
                     bool pressed) {
  // With lit false, hover lightens the plate; with lit true only a press does, so a lit button
  // does not change under a still pointer.
  const bool light = lit ? pressed : hover;
  if (!plate.IsValid()) {
    DrawPlateWithoutImage(g, rect, lit, light);
    return;
  }
  g.PathTransformSave();
  g.PathTransformTranslate(rect.L, rect.T);
  // Maps the 857 x 235 sheet frame onto rect, so the region below is given in frame units whatever
  // rect's size; the save and restore keep this scale out of later drawing.
  g.PathTransformScale(rect.W() / kPlateFrameW, rect.H() / kPlateFrameH);
  const int srcX = light ? 902 : 15;
  const int srcY = lit ? 478 : 188;
  g.DrawBitmapRegion(plate, IRECT(0.f, 0.f, kPlateFrameW, kPlateFrameH), srcX, srcY);
  g.PathTransformRestore();
}

void DrawParamValue(IGraphics& g, const tovik::Param& param, const IRECT& rect, float size,
                    const IColor& colour, int align) {
  char value[tovik::kParamTextSize];
  param.displayText(param.value(), value, sizeof value);
  std::string text = value;
  if (param.label()[0] != '\0') {
    text += ' ';
    text += param.label();
  }
  DrawShadowText(g, text.c_str(), rect, size, colour, align);
}

}  // namespace tovik_ui
