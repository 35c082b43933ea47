#pragma once
// The kernels of dsp/shaper_kernels.h for one lane type V (double or a vector of doubles),
// included once by the translation unit of each instruction set. Everything here has
// internal linkage or is always inlined, so no code compiled for a wider instruction set
// can be shared with code that runs without it.
#include <cstring>
#include <type_traits>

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

template <class V, int F>
void interpolateFrames(const double* gain, const double* line, double* u) {
  constexpr int W = kLanes<V>;
  for (int i = 0; i < kFrameLanes; i += W) {
    for (int p = 0; p < F; ++p) {
      V acc = math::splat<V>(0.0);
      for (int m = 0; m < 24; ++m) acc = acc + math::splat<V>(gain[F * m + p]) * load<V>(line + 24 + i - m);
      if (p == 0) acc = acc + math::splat<V>(gain[24 * F]) * load<V>(line + i);  // phase 0's 25th tap
      store(u + p * kFrameLanes + i, acc);
    }
  }
}

// Calls f with the oversampling factor (2 or 8) as a compile-time constant.
template <class Body>
[[gnu::always_inline]] inline void withFactor(int factor, Body f) {
  if (factor == 2) {
    f(std::integral_constant<int, 2>{});
  } else {
    f(std::integral_constant<int, 8>{});
  }
}

template <class V>
void interpolateFrames(int factor, const double* gain, const double* line, double* u) {
  withFactor(factor, [&](auto F) { interpolateFrames<V, F()>(gain, line, u); });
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

template <class V, int F>
void decimateFrames(const double* kernel, const double* lines, double* out) {
  constexpr int W = kLanes<V>;
  constexpr int L = 24 * F + 1;
  for (int i = 0; i < kFrameLanes; i += W) {
    // residual(F * i - k): phase (F - k % F) % F of the frame (k + F - 1) / F before. Tap
    // k = 16g + j has the phase of j, 16 / F frames further back per group.
    const auto residual = [&](int g, int j) {
      return load<V>(lines + ((F - j % F) % F) * kFrameLine + 24 + i - (j + F - 1) / F - g * (16 / F));
    };
    // Unrolled over j, so that the partial sums stay in registers.
    V a[kDecimatorGroups];
#pragma GCC unroll 16
    for (int j = 0; j < kDecimatorGroups; ++j) a[j] = math::splat<V>(0.0);
    for (int g = 0; g < (L - 1) / kDecimatorGroups; ++g) {
      const double* taps = kernel + kDecimatorGroups * g;
#pragma GCC unroll 16
      for (int j = 0; j < kDecimatorGroups; ++j) a[j] = a[j] + residual(g, j) * taps[j];
    }
    store(out + i, foldPartialSums(a) + residual((L - 1) / kDecimatorGroups, 0) * kernel[L - 1]);
  }
}

template <class V>
void decimateFrames(int factor, const double* kernel, const double* lines, double* out) {
  withFactor(factor, [&](auto F) { decimateFrames<V, F()>(kernel, lines, out); });
}

double multiplyAdd(double a, double b, double c) { return a * b + c; }

template <class V>
constexpr ShaperKernels kKernels = {&interpolateFrames<V>, &decimateFrames<V>, &curve<V>, &multiplyAdd};

}  // namespace
}  // namespace tovik
