#pragma once
// Physical size of the editor: int(int(logical x drawScale) x screenScale), where each int()
// forgives the float's representation error (1400 x 0.65f is 909.99997 in float arithmetic and
// gives 910). The graphics context and the host-facing sizes both use it, so they agree.

#include <cmath>

namespace tovik {

inline int editorPhysicalPixels(int logical, float drawScale, float screenScale) {
  const auto truncate = [](double x) { return static_cast<int>(std::floor(x * (1.0 + 1e-6))); };
  return truncate(static_cast<double>(truncate(double(logical) * drawScale)) * screenScale);
}

}  // namespace tovik
