#pragma once
// The engine's math functions, written so that they return the same bits on every x86-64
// machine and system we build for, for one value (double) or for several at once (GCC
// vector types in the wide paths):
//  - only IEEE-754 basic operations, which are correctly rounded everywhere, in a fixed
//    order: no FMA, no library call, no x87;
//  - selects instead of branches, so a vector lane computes exactly what the scalar call
//    computes;
//  - every function is always inlined, so a wide translation unit never emits an
//    out-of-line copy that the linker could hand to code running on an older CPU.
// The methods are the classic ones (Cody-Waite argument reduction, a minimax rational form
// of exp on the reduced range, error-free products and sums for the extra bits); the
// results are within about 1 ulp of the exact values (tests measure the largest error).
#include <cstdint>
#include <immintrin.h>

#define TOVIK_PM_INLINE [[gnu::always_inline]] inline

namespace tovik::pmath {

typedef double v2d __attribute__((vector_size(16)));
typedef double v4d __attribute__((vector_size(32)));
typedef double v8d __attribute__((vector_size(64)));
typedef long long v2i __attribute__((vector_size(16)));
typedef long long v4i __attribute__((vector_size(32)));
typedef long long v8i __attribute__((vector_size(64)));

template <class V> struct LaneTraits;
template <> struct LaneTraits<double> { using Int = std::int64_t; static constexpr int kLanes = 1; };
template <> struct LaneTraits<v2d> { using Int = v2i; static constexpr int kLanes = 2; };
template <> struct LaneTraits<v4d> { using Int = v4i; static constexpr int kLanes = 4; };
template <> struct LaneTraits<v8d> { using Int = v8i; static constexpr int kLanes = 8; };
template <class V> using IntOf = typename LaneTraits<V>::Int;

// A constant in every lane.
template <class V>
TOVIK_PM_INLINE V splat(double c) {
  if constexpr (LaneTraits<V>::kLanes == 1) {
    return c;
  } else {
    V v;
    for (int i = 0; i < LaneTraits<V>::kLanes; ++i) v[i] = c;
    return v;
  }
}
// m ? a : b, lane by lane (m is a comparison's result).
template <class V, class M>
TOVIK_PM_INLINE V select(M m, V a, V b) {
  return m ? a : b;
}
template <class V>
TOVIK_PM_INLINE IntOf<V> bitsOf(V x) {
  return __builtin_bit_cast(IntOf<V>, x);
}
template <class V>
TOVIK_PM_INLINE V fromBits(IntOf<V> i) {
  return __builtin_bit_cast(V, i);
}

TOVIK_PM_INLINE double sqrtOf(double x) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x))); }
TOVIK_PM_INLINE v2d sqrtOf(v2d x) { return _mm_sqrt_pd(x); }
#ifdef __AVX__
TOVIK_PM_INLINE v4d sqrtOf(v4d x) { return _mm256_sqrt_pd(x); }
#endif
#ifdef __AVX512F__
// The masked form: the plain one trips a false uninitialised-use warning in GCC 12.
TOVIK_PM_INLINE v8d sqrtOf(v8d x) { return _mm512_mask_sqrt_pd(x, static_cast<__mmask8>(0xFF), x); }
#endif

namespace detail {

constexpr double kShift = 0x1.8p52;                   // adding it rounds to an integer
constexpr double kLog2e = 1.4426950408889634;
constexpr double kLn2Hi = 0x1.62e42fee00000p-1;     // ln 2 in 21 bits: k * kLn2Hi is exact
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;    // ln 2 - kLn2Hi
constexpr double kLn10Hi = 2.302585092994046;
constexpr double kLn10Lo = -2.1707562233822494e-16;  // ln 10 - kLn10Hi
constexpr double kSplit = 134217729.0;                // 2^27 + 1: Dekker's split
// The minimax polynomial of r * coth(r / 2) - 2 in r^2 on |r| <= ln(2) / 2.
constexpr double kP1 = 1.66666666666666019037e-01;
constexpr double kP2 = -2.77777777770155933842e-03;
constexpr double kP3 = 6.61375632143793436117e-05;
constexpr double kP4 = -1.65339022054652515390e-06;
constexpr double kP5 = 4.13813679705723846039e-08;

// Round to the nearest integer (ties to even), for |x| < 2^51.
template <class V>
TOVIK_PM_INLINE V roundToInt(V x) {
  return (x + kShift) - kShift;
}
// 2^k for an integral k in [-1022, 1023], held as a double.
template <class V>
TOVIK_PM_INLINE V pow2(V k) {
  const IntOf<V> biased = (bitsOf(k + kShift) - bitsOf(splat<V>(kShift))) + 1023;
  return fromBits<V>(biased << 52);
}
// exp(rh - rl) - 1 for |rh - rl| <= about 0.35, where rl is a small correction.
template <class V>
TOVIK_PM_INLINE V expm1Reduced(V rh, V rl) {
  const V r = rh - rl;
  const V z = r * r;
  const V c = r - z * (kP1 + z * (kP2 + z * (kP3 + z * (kP4 + z * kP5))));
  return rh - (rl - (r * c) / (2.0 - c));
}
// exp(rh - rl) - 1 for |rh - rl| <= about 0.35 without a division: its Taylor series to the
// 14th power, the part beyond the linear term added last.
template <class V>
TOVIK_PM_INLINE V expm1ReducedSeries(V rh, V rl) {
  const V r = rh - rl;
  V q = splat<V>(1.0 / 87178291200.0);  // 1/14!
  q = 1.0 / 6227020800.0 + r * q;        // 1/13!
  q = 1.0 / 479001600.0 + r * q;
  q = 1.0 / 39916800.0 + r * q;
  q = 1.0 / 3628800.0 + r * q;
  q = 1.0 / 362880.0 + r * q;
  q = 1.0 / 40320.0 + r * q;
  q = 1.0 / 5040.0 + r * q;
  q = 1.0 / 720.0 + r * q;
  q = 1.0 / 120.0 + r * q;
  q = 1.0 / 24.0 + r * q;
  q = 1.0 / 6.0 + r * q;
  q = 0.5 + r * q;
  return rh - (rl - (r * r) * q);
}
// 1/d to about 2^-24 relative, for positive normal d, without a division: a first guess
// from the exponent bits and three Newton steps. Only corrections of an ulp or less use it.
template <class V>
TOVIK_PM_INLINE V reciprocalEstimate(V d) {
  V y = fromBits<V>(bitsOf(splat<V>(__builtin_bit_cast(double, 0x7FDE623822FC16E6ll))) - bitsOf(d));
  y = y * (2.0 - d * y);
  y = y * (2.0 - d * y);
  y = y * (2.0 - d * y);
  return y;
}
// The rounding error of a * b, for |a|, |b| below 2^996 (Dekker's product).
template <class V>
TOVIK_PM_INLINE V productError(V a, V b, V p) {
  const V ca = a * kSplit;
  const V ah = ca - (ca - a);
  const V al = a - ah;
  const V cb = b * kSplit;
  const V bh = cb - (cb - b);
  const V bl = b - bh;
  return (((ah * bh - p) + ah * bl) + al * bh) + al * bl;
}
// exp(xh + xl), with |xl| at most an ulp or so of xh.
template <class V>
TOVIK_PM_INLINE V expSum(V xh, V xl) {
  // Beyond these bounds the result is infinite or zero anyway; NaN passes through.
  V x = select(xh > 710.0, splat<V>(710.0), xh);
  x = select(x < -746.0, splat<V>(-746.0), x);
  const V k = roundToInt(x * kLog2e);
  const V rh = x - k * kLn2Hi;
  const V rl = k * kLn2Lo - xl;
  const V y = 1.0 + expm1Reduced(rh, rl);
  // 2^k in two factors, so that neither leaves the normal range before the last product.
  const V k1 = roundToInt(k * 0.5);
  return (y * pow2(k1)) * pow2(k - k1);
}

}  // namespace detail

// e^x.
template <class V>
TOVIK_PM_INLINE V exp(V x) {
  return detail::expSum(x, splat<V>(0.0));
}

// 10^x, that is pow(10, x): e^(x ln 10) with the product carried to about 100 bits.
template <class V>
TOVIK_PM_INLINE V exp10(V x) {
  using namespace detail;
  V e = select(x > 400.0, splat<V>(400.0), x);
  e = select(e < -400.0, splat<V>(-400.0), e);
  const V ph = e * kLn10Hi;
  const V pl = productError(e, splat<V>(kLn10Hi), ph) + e * kLn10Lo;
  return expSum(ph, pl);
}

// tanh(x) = (e^2|x| - 1) / (e^2|x| + 1) with the sign of x; e^2|x| - 1 from the reduced
// argument without cancellation, one division, corrected for the rounding of its divisor.
template <class V>
TOVIK_PM_INLINE V tanh(V x) {
  using namespace detail;
  using I = IntOf<V>;
  const I signMask = bitsOf(splat<V>(-0.0));
  const V ax = fromBits<V>(bitsOf(x) & ~signMask);
  V y = ax + ax;
  y = select(y > 40.0, splat<V>(40.0), y);  // tanh is 1.0 from 19.1 on; NaN passes
  const V k = roundToInt(y * kLog2e);        // 0..58
  const V rh = y - k * kLn2Hi;
  const V rl = k * kLn2Lo;
  const V scale = pow2(k);
  const V a = (scale - 1.0) + scale * expm1ReducedSeries(rh, rl);  // e^y - 1
  // d + dl = a + 2 exactly.
  const V d = a + 2.0;
  const V bb = d - a;
  const V dl = (a - (d - bb)) + (2.0 - bb);
  // Below 1/2: a / (a + 2); above: 1 - 2 / (a + 2), which loses nothing to cancellation.
  const auto belowHalf = a < 2.0;
  const V q = select(belowHalf, a, splat<V>(2.0)) / d;
  const V corrected = q - (q * dl) * reciprocalEstimate(d);  // q * d / (d + dl)
  const V t = select(belowHalf, corrected, 1.0 - corrected);
  return fromBits<V>(bitsOf(t) | (bitsOf(x) & signMask));
}

// hypot(1, x) = sqrt(1 + x^2) without overflow: the square and the sum carried exactly in
// two parts, the square root corrected once (Newton) from the exact square of its result.
template <class V>
TOVIK_PM_INLINE V hypot1(V x) {
  using namespace detail;
  const V ax = fromBits<V>(bitsOf(x) & ~bitsOf(splat<V>(-0.0)));
  // From 2^30 on 1 + x^2 rounds to x^2 and the result to |x|; this also keeps the split
  // below from overflowing.
  const V s = select(ax > 0x1p30, splat<V>(1.0), ax);
  const V sh = s * s;
  const V sl = productError(s, s, sh);
  const V zh = 1.0 + sh;
  const V bb = zh - 1.0;
  const V zl = ((1.0 - (zh - bb)) + (sh - bb)) + sl;
  const V q = sqrtOf(zh);
  const V qq = q * q;
  const V qe = productError(q, q, qq);
  const V r = q + (((zh - qq) - qe) + zl) * (0.5 * reciprocalEstimate(q));
  return select(ax > 0x1p30, ax, r);
}

// sin and cos in double precision for the kernels' design (run at initialisation only).
double sin(double x);
double cos(double x);

}  // namespace tovik::pmath
