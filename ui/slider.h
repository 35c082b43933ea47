#pragma once
// The horizontal slider: label (and sublabel) at the left, a rounded track with a fill bar in
// the accent colour and a round handle. Bipolar sliders fill from the track's centre and name
// the ends "Dark" and "Bright".

#include "framework/gui/control_bases.h"
#include "framework/gui/graphics.h"

namespace tovik_ui {

using tovik::gui::IBitmap;
using tovik::gui::IColor;
using tovik::gui::IGraphics;
using tovik::gui::IMouseMod;
using tovik::gui::IRECT;

inline constexpr const char* kSliderTooltip =
    "Drag the handle to adjust. Shift for fine control. Right-click to enter a value. "
    "Double-click to reset.";

class Slider : public tovik::gui::ISliderControlBase {
 public:
  // label and sublabel are not copied and must outlive the slider; "" for no sublabel.
  Slider(IBitmap handle, IRECT bounds, int paramIdx, const char* label, const char* sublabel,
         IColor accent, bool bipolar);

  // Right button: the entry field above the track. Otherwise the handle jumps to the pointer.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // Only after a press that took the handle (not one that opened the entry field).
  // Shift or Ctrl: relative and fine (a track's width moves 0.1). Otherwise follows the pointer.
  void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  // Places the track inside the control rectangle, which stays the target rectangle (where the
  // slider takes the mouse); the drawing rectangle grows to hold the handle at either end of
  // the track, which would otherwise be cut flat.
  void OnResize() override;
  void Draw(IGraphics& g) override;

  // The entry field's rectangle: centred over the track, on the control's top edge.
  IRECT EntryRect() const;
  // Track centre line.
  float TrackMidY() const { return (track_.T + track_.B) * 0.5f; }

 private:
  IRECT bounds_;    // the control rectangle the layout gave
  IRECT drawRect_;  // what OnResize made of it
  IBitmap handle_;
  const char* label_;
  const char* sublabel_;
  IColor accent_;
  bool bipolar_;
};

}  // namespace tovik_ui
