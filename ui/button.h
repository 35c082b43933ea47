#pragma once
// The editor's two-state switches: AUTO, ACTIVE/BYPASS and the HQ quality button. Press
// and release come from the switch base; the kind picks one of three looks.

#include "framework/gui/control_bases.h"
#include "framework/gui/graphics.h"

namespace tovik_ui {

enum class ButtonKind : int { Auto = 0, Active = 1, Quality = 2 };

class Button : public tovik::gui::ISwitchControlBase {
 public:
  Button(const tovik::gui::IRECT& bounds, int paramIdx, tovik::gui::IBitmap plate,
         ButtonKind kind);
  void Draw(tovik::gui::IGraphics& g) override;

  ButtonKind Kind() const { return kind_; }

 private:
  void DrawActive(tovik::gui::IGraphics& g, bool on);
  void DrawPlated(tovik::gui::IGraphics& g, bool on);

  tovik::gui::IBitmap plate_;
  ButtonKind kind_;
};

}  // namespace tovik_ui
