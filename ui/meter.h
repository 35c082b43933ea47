#pragma once
// The input level meter: 48 segments over 60 dB and a clip lamp. Its one value is the
// displayed peak as linear amplitude (1.0 = full scale), set by the instance's idle tick.

#include "framework/gui/control.h"
#include "framework/gui/graphics.h"

namespace tovik_ui {

inline constexpr int kMeterSegments = 48;
inline constexpr int kMeterAmberSegments = 41;  // segments 0..40; the rest are orange

// Number of lit segments for a peak value: floor(48 x (dB + 60) / 60), within [0, 48].
int MeterLitSegments(double value);
// Whether the meter draws the two values alike (the same lit segments and clip lamp): a change
// between them needs no repaint.
bool MeterLooksAlike(double a, double b);

class Meter : public tovik::gui::IControl {
 public:
  explicit Meter(const tovik::gui::IRECT& bounds);
  void Draw(tovik::gui::IGraphics& g) override;
};

}  // namespace tovik_ui
