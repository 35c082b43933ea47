#pragma once
// The momentary DELTA audition control: held with the left button, it has the plug-in play
// the aligned difference between output and input. It has no parameter; the hold callback
// carries press (true) and release (false) to the instance.

#include <functional>

#include "framework/gui/control.h"
#include "framework/gui/graphics.h"

namespace tovik_ui {

class Delta : public tovik::gui::IControl {
 public:
  Delta(tovik::gui::IBitmap plate, const tovik::gui::IRECT& bounds,
        std::function<void(bool)> hold);

  // Left button only: starts the audition.
  void OnMouseDown(float x, float y, const tovik::gui::IMouseMod& mod) override;
  // A quick second click starts it just as a press does.
  void OnMouseDblClick(float x, float y, const tovik::gui::IMouseMod& mod) override;
  // Any button: ends the audition (harmless when none was started).
  void OnMouseUp(float x, float y, const tovik::gui::IMouseMod& mod) override;
  void Draw(tovik::gui::IGraphics& g) override;

 private:
  void SetHeld(bool held);

  tovik::gui::IBitmap plate_;
  std::function<void(bool)> hold_;
};

}  // namespace tovik_ui
