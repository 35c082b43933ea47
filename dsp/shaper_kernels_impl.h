#pragma once
// The kernels of dsp/shaper_kernels.h for one lane type V (double or a vector of doubles),
// included once by the translation unit of each instruction set. Everything here has
// internal linkage or is always inlined, so no code compiled for a wider instruction set
// can be shared with code that runs without it.
#include <cstring>

#include "dsp/math/curve_functions.h"
#include "dsp/oversampled_shaper.h"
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

template <class V>
void interpolateStandard(const double* gain, const double* line, double* u) {
  constexpr int W = kLanes<V>;
  for (int i = 0; i < kFrameLanes; i += W) {
    for (int p = 0; p < 2; ++p) {
      V acc = math::splat<V>(0.0);
      for (int m = 0; m < 24; ++m) acc = acc + math::splat<V>(gain[2 * m + p]) * load<V>(line + 24 + i - m);
      if (p == 0) acc = acc + math::splat<V>(gain[48]) * load<V>(line + i);  // phase 0's 25th tap
      store(u + p * kFrameLanes + i, acc);
    }
  }
}

// s1 = (tanh(u + 0.18) - t0) * w + (1 - w) * u; s2 = bite(s1) * b + s1 * (1 - b);
// residual s2 - u, lane by lane. Two passes, all values' s1 first (kept in r), then their
// residuals: each pass's chain of dependent operations is about half the whole curve's, so
// the processor overlaps several vectors' chains instead of waiting on one.
template <class V>
void curve(const double* u, int count, const double* w, const double* b, double t0, double* r) {
  for (int i = 0; i < count; i += kLanes<V>) {
    const V x = load<V>(u + i);
    const V wi = load<V>(w + i);
    store(r + i, (math::tanh(x + 0.18) - t0) * wi + (1.0 - wi) * x);
  }
  for (int i = 0; i < count; i += kLanes<V>) {
    const V s1 = load<V>(r + i);
    const V bi = load<V>(b + i);
    store(r + i, (math::bite(s1) * bi + s1 * (1.0 - bi)) - load<V>(u + i));
  }
}

template <class V>
void decimateStandard(const double* kernel, const double* even, const double* odd, double* out) {
  constexpr int W = kLanes<V>;
  for (int i = 0; i < kFrameLanes; i += W) {
    const auto residual = [&](int k) {
      return k % 2 == 0 ? load<V>(even + 24 + i - k / 2) : load<V>(odd + 23 + i - k / 2);
    };
    V a[kDecimatorGroups];
    for (int j = 0; j < kDecimatorGroups; ++j) {
      a[j] = math::splat<V>(0.0);
      for (int k = j; k < StandardShaper::kLength - 1; k += kDecimatorGroups) a[j] = a[j] + residual(k) * kernel[k];
    }
    store(out + i, foldPartialSums(a) + residual(StandardShaper::kLength - 1) * kernel[StandardShaper::kLength - 1]);
  }
}

// The lanes of v summed by halving, the upper half (the lower partial-sum indices) first.
template <class V>
[[gnu::always_inline]] inline double foldLanes(V v) {
  if constexpr (kLanes<V> == 1) {
    return v;
  } else if constexpr (kLanes<V> == 2) {
    return v[1] + v[0];
  } else if constexpr (kLanes<V> == 4) {
    return foldLanes(__builtin_shufflevector(v, v, 2, 3) + __builtin_shufflevector(v, v, 0, 1));
  } else {
    return foldLanes(__builtin_shufflevector(v, v, 4, 5, 6, 7) + __builtin_shufflevector(v, v, 0, 1, 2, 3));
  }
}

template <class V>
void decimate(const double* lineA, const double* lineB, int taps, const double* groups, double* out) {
  constexpr int W = kLanes<V>;
  constexpr int N = 16 / W;
  const int groupCount = (taps - 1) / 16;
  const double* const lines[2] = {lineA, lineB};
  for (int c = 0; c < 2; ++c) {
    const double* line = lines[c];
    V acc[N];
    for (int q = 0; q < N; ++q) acc[q] = math::splat<V>(0.0);
    // Group g's taps 16g .. 16g + 15 lie at line[taps - 16 - 16g ..] in memory order: lane
    // i meets tap 16g + 15 - i, which is where decimatorTaps() put it.
    for (int g = 0; g < groupCount; ++g) {
      const double* window = line + taps - 16 - 16 * g;
      const double* t = groups + 16 * g;
      for (int q = 0; q < N; ++q) acc[q] = acc[q] + load<V>(window + q * W) * load<V>(t + q * W);
    }
    // foldPartialSums() without leaving the registers: it halves the index range of the
    // partial sums at each step (a_j + a_(j + 8), then + 4, + 2, + 1), lower index first;
    // across accumulators first (acc[q + half] holds the lower indices), then across lanes.
    for (int half = N / 2; half >= 1; half /= 2) {
      for (int q = 0; q < half; ++q) acc[q] = acc[q + half] + acc[q];
    }
    out[c] = foldLanes(acc[0]) + line[0] * groups[taps - 1];
  }
}

double multiplyAdd(double a, double b, double c) { return a * b + c; }

template <class V>
constexpr ShaperKernels kKernels = {&interpolateHigh<V>, &interpolateStandard<V>, &decimateStandard<V>,
                                      &curve<V>, &decimate<V>, &multiplyAdd};

}  // namespace
}  // namespace tovik
