#pragma once
// Arithmetic that reads the same for one double and for a vector of doubles, so that each
// function of dsp/math is written once and every instruction set runs the same sequence of
// IEEE operations on each lane. Only +, -, *, /, sqrt and exact bit operations appear: all
// of them are correctly rounded on every x86-64 CPU, so the lanes give the scalar bits.
// The engine is built with -ffp-contract=off: a product is never fused into a sum.
#include <bit>
#include <cstdint>
#include <immintrin.h>

namespace tovik::math {

typedef double v2d __attribute__((vector_size(16)));
typedef double v4d __attribute__((vector_size(32)));
typedef double v8d __attribute__((vector_size(64)));

// The unsigned 64-bit integer type with the same shape as T.
template <class T>
struct LaneInt {
  typedef std::uint64_t type __attribute__((vector_size(sizeof(T))));
};
template <>
struct LaneInt<double> {
  using type = std::uint64_t;
};
template <class T>
using Bits = typename LaneInt<T>::type;

template <class T>
[[gnu::always_inline]] inline Bits<T> bitsOf(T x) {
  return std::bit_cast<Bits<T>>(x);
}
template <class T>
[[gnu::always_inline]] inline T fromBits(Bits<T> b) {
  return std::bit_cast<T>(b);
}

// c in every lane.
template <class T>
[[gnu::always_inline]] inline T splat(double c) {
  if constexpr (sizeof(T) == sizeof(double)) {
    return c;
  } else {
    return fromBits<T>(Bits<T>{} + std::bit_cast<std::uint64_t>(c));
  }
}

// m ? a : b lane by lane (m from a comparison of T values).
template <class T, class M>
[[gnu::always_inline]] inline T select(M m, T a, T b) {
  return m ? a : b;
}

inline constexpr std::uint64_t kSignBit = std::uint64_t(1) << 63;

template <class T>
[[gnu::always_inline]] inline T magnitude(T x) {
  return fromBits<T>(bitsOf(x) & ~kSignBit);
}
// |t| with the sign of x (t is never negative where this is used).
template <class T>
[[gnu::always_inline]] inline T withSignOf(T t, T x) {
  return fromBits<T>(bitsOf(t) | (bitsOf(x) & kSignBit));
}

[[gnu::always_inline]] inline double squareRoot(double x) {
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
}
[[gnu::always_inline]] inline v2d squareRoot(v2d x) { return _mm_sqrt_pd(x); }
#ifdef __AVX__
[[gnu::always_inline]] inline v4d squareRoot(v4d x) { return _mm256_sqrt_pd(x); }
#endif
#ifdef __AVX512F__
[[gnu::always_inline]] inline v8d squareRoot(v8d x) { return _mm512_mask_sqrt_pd(x, 0xff, x); }
#endif

// A value carried in two doubles, hi + lo.
template <class T>
struct Product {
  T hi, lo;
};
// a * b = hi + lo exactly (Dekker's product, no fused operation); |a|, |b| < 2^996.
template <class T>
[[gnu::always_inline]] inline void split(T a, T& hi, T& lo) {
  const T c = a * 134217729.0;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}
template <class T>
[[gnu::always_inline]] inline Product<T> exactProduct(T a, T b) {
  T ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  const T p = a * b;
  return {p, (((ah * bh - p) + ah * bl) + al * bh) + al * bl};
}

// a * a = hi + lo exactly.
template <class T>
[[gnu::always_inline]] inline Product<T> exactSquare(T a) {
  T ah, al;
  split(a, ah, al);
  const T p = a * a;
  const T cross = ah * al;
  return {p, ((ah * ah - p) + (cross + cross)) + al * al};
}

// a + b = hi + lo exactly (Knuth's sum, any order of magnitudes).
template <class T>
[[gnu::always_inline]] inline Product<T> exactSum(T a, T b) {
  const T s = a + b;
  const T bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Estrin's scheme for eleven coefficients, highest first: the same value as Horner's up to
// rounding, with a dependency chain of six operations instead of twenty, which is what a
// single vector of values waits for.
template <class T>
[[gnu::always_inline]] inline T polynomial11(T x, const double (&c)[11]) {
  const T x2 = x * x;
  const T x4 = x2 * x2;
  const T x8 = x4 * x4;
  const T p01 = x * c[9] + c[10];
  const T p23 = x * c[7] + c[8];
  const T p45 = x * c[5] + c[6];
  const T p67 = x * c[3] + c[4];
  const T p89 = x * c[1] + c[2];
  const T low = x2 * p23 + p01;
  const T mid = x2 * p67 + p45;
  const T high = x2 * c[0] + p89;
  return x8 * high + (x4 * mid + low);
}

// Horner's scheme, highest coefficient first.
template <class T, int N>
[[gnu::always_inline]] inline T polynomial(T x, const double (&c)[N]) {
  T acc = splat<T>(c[0]);
  for (int i = 1; i < N; ++i) acc = acc * x + c[i];
  return acc;
}

}  // namespace tovik::math
