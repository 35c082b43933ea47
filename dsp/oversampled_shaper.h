#pragma once

#include <cstdint>

#include "dsp/math/curve_functions.h"

namespace tovik {

// tanh(0.18), so that the curve maps 0 to exactly 0.
inline const double kTanhOffset = math::tanh(0.18);

// One oversampling path: zero-stuffing FIR interpolator, two-stage curve, FIR decimator
// of the curve's residual. Returns the residual delayed by 24 base-rate samples.
template <int F>
struct OversampledShaper {
  static constexpr int kFactor = F;
  static constexpr int kLength = 24 * F + 1;  // L
  static constexpr int kCentre = 12 * F;      // M

  double upHistory[kLength];
  // Slot j is also kept at j + L, so that the L slots the decimator reads, pos - L + 1 .. pos,
  // lie side by side at pos + 1 .. pos + L. Write through setResidual().
  double residualHistory[2 * kLength];
  double kernel[kLength];
  std::int32_t position;

  // Clears the histories and builds the Blackman-windowed sinc kernel.
  void initialise();
  // One base-rate call: F oversampled curve evaluations, one decimated residual.
  double step(double feed, double warmth, double bite);

  void setResidual(int slot, double value) {
    residualHistory[slot] = value;
    residualHistory[slot + kLength] = value;
  }
};

using StandardShaper = OversampledShaper<2>;
using HighShaper = OversampledShaper<8>;

// The two-stage curve's residual at the oversampled rate: s2 - u, with
// s1 = (tanh(u + 0.18) - t0) * w + (1 - w) * u and s2 = bite(s1) * b + s1 * (1 - b), with
// bite(x) = x / sqrt(1 + x^2); both functions are dsp/math's.
inline double warmthStage(double u, double w, double t0) {
  return (math::tanh(u + 0.18) - t0) * w + (1.0 - w) * u;
}
inline double biteStage(double s1, double b) {
  return math::bite(s1) * b + s1 * (1.0 - b);
}
inline double curveResidual(double u, double w, double b, double t0) {
  return biteStage(warmthStage(u, w, t0), b) - u;
}

// The decimator's sum over taps k = 0..L-1 of history[k] * kernel[k] (history[k] is the
// residual k oversampled samples back), in the order every path uses: sixteen partial sums
// a_j over the taps k = 16g + j, each in ascending g, for k < L - 1; then b_j = a_j + a_(j+8)
// and ((b0 + b4) + (b2 + b6)) + ((b1 + b5) + (b3 + b7)); then the last tap. Vectors of any
// width hold the partial sums side by side, and the short chains of additions let the
// processor overlap them.
inline constexpr int kDecimatorGroups = 16;
template <class T>
inline T foldPartialSums(const T (&a)[kDecimatorGroups]) {
  T b[8];
  for (int j = 0; j < 8; ++j) b[j] = a[j] + a[j + 8];
  return ((b[0] + b[4]) + (b[2] + b[6])) + ((b[1] + b[5]) + (b[3] + b[7]));
}

// Interpolator gain F * kernel[k]; for F = 2 formed as kernel[k] + kernel[k] (the same value).
template <int F>
inline double interpolatorGain(const double* kernel, int k) {
  if constexpr (F == 2) {
    return kernel[k] + kernel[k];
  } else {
    return static_cast<double>(F) * kernel[k];
  }
}

extern template struct OversampledShaper<2>;
extern template struct OversampledShaper<8>;

}  // namespace tovik
