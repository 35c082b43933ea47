#pragma once
// The kernels of dsp/shaper_kernels.h for one vector type V, included once by the translation
// unit of each instruction set. Everything here has internal linkage or is always inlined, so
// no code compiled for a wider instruction set can be shared with code that runs without it.
#include <cmath>
#include <cstring>

#include "dsp/shaper_kernels.h"

namespace tovik {
namespace {

typedef double v2d __attribute__((vector_size(16)));
typedef double v4d __attribute__((vector_size(32)));
typedef double v8d __attribute__((vector_size(64)));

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
      V acc = {};  // +0.0 in every lane
      for (int m = 0; m < 24; ++m) acc = acc + load<V>(gain + 8 * m + p0) * history[c][m];
      double* out = u + c * 8 + p0;
      store(out, acc);
      if (p0 == 0) out[0] = out[0] + gain[192] * history[c][24];  // phase 0's 25th tap
    }
  }
}

// s1 = (tanh(u + 0.18) - t0) * w + (1 - w) * u; s2 = (s1 / hypot(1, s1)) * b + s1 * (1 - b);
// residual s2 - u. The math library's tanh and hypot run one value at a time, every call of
// a kind back to back (independent of each other, no vector live across them); the
// arithmetic between them runs in the vectors.
template <class V>
void curve(const double* u, int count, double w, double b, double t0, double* r) {
  constexpr int W = kLanes<V>;
  const double oneMinusW = 1.0 - w;
  const double oneMinusB = 1.0 - b;
  const int padded = (count + 7) & ~7;
  alignas(64) double t[kMaxCurveValues], s1[kMaxCurveValues], h[kMaxCurveValues];
  for (int i = 0; i < count; ++i) t[i] = std::tanh(u[i] + 0.18);
  for (int i = count; i < padded; ++i) t[i] = 0.0;  // lanes past count: no library call
  for (int i = 0; i < padded; i += W) {
    store(s1 + i, (load<V>(t + i) - t0) * w + oneMinusW * load<V>(u + i));
  }
  for (int i = 0; i < count; ++i) h[i] = std::hypot(1.0, s1[i]);
  for (int i = count; i < padded; ++i) h[i] = 1.0;
  for (int i = 0; i < padded; i += W) {
    const V s = load<V>(s1 + i);
    store(r + i, ((s / load<V>(h + i)) * b + s * oneMinusB) - load<V>(u + i));
  }
}

template <class V>
constexpr ShaperKernels kKernels = {&interpolateHigh<V>, &curve<V>};

}  // namespace
}  // namespace tovik
