/*
 * Maps a linear peak value to lit segments over the bottom 60 dB and a clip lamp, and paints them;
 * MeterLooksAlike compares through the same two functions, so a repaint can be skipped when
 * nothing visible would change.
 */
#include "ui/meter.h"

#include <algorithm>
#include <cmath>

#include "ui/style.h"

namespace tovik_ui {

using tovik::gui::IGraphics;
using tovik::gui::IRECT;

namespace {

constexpr double kRangeDb = 60.0;

double PeakDb(double value) { return value > 0.0 ? 20.0 * std::log10(value) : -90.0; }

}  // namespace

int MeterLitSegments(double value) {
  // Example: 0.5 is -6.02 dB, so 53.98 / 60 x 48 = 43.2 gives 43 segments; 0 and anything at or
  // below -60 dB give none, and 1.0 gives all 48.
  const double frac = std::clamp((PeakDb(value) + kRangeDb) / kRangeDb, 0.0, 1.0);
  return static_cast<int>(frac * kMeterSegments);
}

namespace {

bool ClipLit(double value) { return value > 0.0 && PeakDb(value) >= 0.0; }

}  // namespace

bool MeterLooksAlike(double a, double b) {
  return MeterLitSegments(a) == MeterLitSegments(b) && ClipLit(a) == ClipLit(b);
}

Meter::Meter(const IRECT& bounds) : IControl(bounds) {}

void Meter::Draw(IGraphics& g) {
  const IRECT& r = rect_;
  const double v = GetValue();
  g.FillRoundRect(kColMeterBack, r, 5.f);
  g.DrawRoundRect(kColMeterFrame, r, 5.f, 0.8f);

  // The lamp lights at 1.0 (0 dBFS) and above.
  if (ClipLit(v)) g.FillCircle(kColOrange, r.R - 5.f, r.MH(), 4.f);

  const int lit = MeterLitSegments(v);
  const float w = (r.W() - 10.f) / kMeterSegments;
  for (int i = 0; i < kMeterSegments; ++i) {
    const float left = r.L + 5.f + i * w;
    const IColor& c = i >= lit ? kColMeterOff : (i < kMeterAmberSegments ? kColAmber : kColOrange);
    g.FillRect(c, IRECT(left, r.T + 5.f, left + w - 2.f, r.B - 5.f));
  }
}

}  // namespace tovik_ui
