#pragma once
// The kernels of dsp/shaper_kernels.h for one lane type V (double or a vector of doubles),
// included once by the translation unit of each instruction set. Everything here has
// internal linkage or is always inlined, so no code compiled for a wider instruction set
// can be shared with code that runs without it.
#include <cstring>

#include "dsp/math/curve_functions.h"
#include "dsp/shaper_kernels.h"

namespace tovik {
namespace {

using math::v2d;
using math::v4d;
using math::v8d;

template <class V>
constexpr int kLanes = sizeof(V) / sizeof(double);

template <class V>
[[gnu::always_inline]] inline V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
[[gnu::always_inline]] inline void store(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

template <class V>
void interpolateHigh(const double* gain, const double* historyA, const double* historyB, double* u) {
  constexpr int W = kLanes<V>;
  static_assert(8 % W == 0);
  const double* const history[2] = {historyA, historyB};
  for (int c = 0; c < 2; ++c) {
    for (int p0 = 0; p0 < 8; p0 += W) {
      V acc = math::splat<V>(0.0);
      for (int m = 0; m < 24; ++m) acc = acc + load<V>(gain + 8 * m + p0) * history[c][m];
      double* out = u + c * 8 + p0;
      store(out, acc);
      if (p0 == 0) out[0] = out[0] + gain[192] * history[c][24];  // phase 0's 25th tap
    }
  }
}

// s1 = (tanh(u + 0.18) - t0) * w + (1 - w) * u; s2 = bite(s1) * b + s1 * (1 - b);
// residual s2 - u, lane by lane.
template <class V>
void curve(const double* u, int count, double w, double b, double t0, double* r) {
  constexpr int W = kLanes<V>;
  const double oneMinusW = 1.0 - w;
  const double oneMinusB = 1.0 - b;
  for (int i = 0; i < count; i += W) {
    const V x = load<V>(u + i);
    const V s1 = (math::tanh(x + 0.18) - t0) * w + oneMinusW * x;
    store(r + i, (math::bite(s1) * b + s1 * oneMinusB) - x);
  }
}

double multiplyAdd(double a, double b, double c) { return a * b + c; }

template <class V>
constexpr ShaperKernels kKernels = {&interpolateHigh<V>, &curve<V>, &multiplyAdd};

}  // namespace
}  // namespace tovik
