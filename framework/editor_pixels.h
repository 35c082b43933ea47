#pragma once
// Physical size of the editor: int(int(logical x drawScale) x screenScale), where each int()
// forgives the float's representation error (1400 x 0.65f is 909.99997 in float arithmetic and
// gives 910). The graphics context and the host-facing sizes both use it, so they agree.

#include <cmath>
#include <limits>

namespace tovik {

inline int editorPhysicalPixels(int logical, float drawScale, float screenScale) {
  // Saturates instead of overflowing the conversion: scales come from hosts and desktops.
  const auto truncate = [](double x) {
    const double t = std::floor(x * (1.0 + 1e-6));
    if (std::isnan(t)) return 0;
    if (t >= 0x1p31) return std::numeric_limits<int>::max();
    if (t < -0x1p31) return std::numeric_limits<int>::min();
    return static_cast<int>(t);
  };
  return truncate(static_cast<double>(truncate(double(logical) * drawScale)) * screenScale);
}

}  // namespace tovik
