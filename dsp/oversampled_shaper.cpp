/*
 * Builds the one FIR kernel of an oversampling path and runs base-rate samples through it.
 * initialise() must run before step(): it zeros the histories and position and normalises the
 * windowed-sinc kernel. step() then writes F oversampled inputs per call, evaluates the curve's
 * residual at each and decimates once.
 */
#include "dsp/oversampled_shaper.h"

#include "dsp/math/coefficient_functions.h"

namespace tovik {

template <int F>
void OversampledShaper<F>::initialise() {
  constexpr int L = kLength;
  constexpr int M = kCentre;
  constexpr double f = 1.0 / F;  // 0.5 or 0.125, exact
  constexpr double lengthMinusOne = static_cast<double>(L - 1);
  for (int i = 0; i < L; ++i) {
    upHistory[i] = 0.0;
    kernel[i] = 0.0;
  }
  for (double& r : residualHistory) r = 0.0;
  position = 0;

  // Blackman window times f * sinc(f * (i - M)); every tap from the formula, none forced to 0.
  for (int i = 0; i < L; ++i) {
    const double x = static_cast<double>(i - M) * f;
    double sinc = 1.0;
    if (x != 0.0) {
      const double a = x * 3.141592653589793;
      sinc = math::sin(a) / a;
    }
    const double c1 = math::cos((i * 6.283185307179586) / lengthMinusOne);
    const double c2 = math::cos((i * 12.566370614359172) / lengthMinusOne);
    kernel[i] = (((0.42 - c1 * 0.5) + c2 * 0.08) * sinc) * f;
  }
  double sum = 0.0;
  for (int i = 0; i < L; ++i) sum = sum + kernel[i];
  // Normalising makes the decimator's taps sum to 1, up to rounding.
  for (int i = 0; i < L; ++i) kernel[i] = kernel[i] / sum;
}

template <int F>
double OversampledShaper<F>::step(double feed, double warmth, double bite) {
  constexpr int L = kLength;
  const double t0 = kTanhOffset;
  static_assert((L - 1) % kDecimatorGroups == 0);
  double out = 0.0;
  for (int p = 0; p < F; ++p) {
    // Zero-stuffing: only phase 0 carries the base-rate feed.
    upHistory[position] = (p == 0) ? feed : 0.0;

    double u = 0.0;
    for (int k = p; k < L; k += F) {
      int j = position - k;
      if (j < 0) j += L;
      u = u + interpolatorGain<F>(kernel, k) * upHistory[j];
    }

    setResidual(position, curveResidual(u, warmth, bite, t0));

    if (p == 0) {
      double partial[kDecimatorGroups] = {};
      // The taps go into 16 partial sums in the fixed order foldPartialSums expects, so every path
      // gives the same bits. For F = 2, L - 1 = 48 taps make three per group, and tap 48 is added
      // last.
      for (int k = 0; k < L - 1; ++k) {
        int j = position - k;
        if (j < 0) j += L;
        partial[k % kDecimatorGroups] = partial[k % kDecimatorGroups] + residualHistory[j] * kernel[k];
      }
      int last = position - (L - 1);
      if (last < 0) last += L;
      out = foldPartialSums(partial) + residualHistory[last] * kernel[L - 1];
    }
    // Position advances F slots per call.
    position = (position + 1) % L;
  }
  return out;
}

template struct OversampledShaper<2>;
template struct OversampledShaper<8>;

}  // namespace tovik
