#pragma once
// e^y for y = yh + yl, |yl| <= ulp(yh), as 2^k * (hi + lo) with hi + lo = e^r, |r| <= ~0.35,
// accurate to about 2^-55 relative. Shared by the curve's tanh and the coefficient
// exponentials, so both rest on one definition.
#include "dsp/math/lanes.h"

namespace tovik::math {

template <class T>
struct ExpParts {
  T hi, lo;
  Bits<T> k;  // the power of two k in the low 12 bits (two's complement)
};

// (e^r - 1 - r) / r^2 on [-0.35, 0.35], fitted for this engine (Chebyshev, relative error
// 2^-53 after rounding the coefficients).
inline constexpr double kExpTail[] = {
    0x1.1f75a3caadff5p-29, 0x1.af5282aacdb2ep-26, 0x1.27e4da1e12fb1p-22, 0x1.71ddfff6573d6p-19,
    0x1.a01a01a74077ap-16, 0x1.a01a01ac9de9ep-13, 0x1.6c16c16c16214p-10, 0x1.111111110ff8bp-7,
    0x1.5555555555556p-5,  0x1.5555555555557p-3,  0x1.0000000000000p-1,
};
inline constexpr double kInvLn2 = 0x1.71547652b82fep+0;
// ln 2 = kLn2Hi + kLn2Lo; kLn2Hi has 42 significant bits, so k * kLn2Hi is exact for |k| < 2^11.
inline constexpr double kLn2Hi = 0x1.62e42fefa38p-1;
inline constexpr double kLn2Lo = 0x1.ef35793c7673p-45;
// Adding and subtracting 1.5 * 2^52 rounds to the nearest integer (|v| < 2^51) and leaves
// that integer in the low bits of the sum.
inline constexpr double kRoundMagic = 0x1.8p52;

// Requires |yh| <= 1100.
template <class T>
[[gnu::always_inline]] inline ExpParts<T> expParts(T yh, T yl) {
  const T shifted = yh * kInvLn2 + kRoundMagic;
  const T kd = shifted - kRoundMagic;
  const T a = yh - kd * kLn2Hi;  // exact
  const T b = kd * kLn2Lo;
  // r = a - b + yl as rh + rl.
  const T rh = a - b;
  const T bb = rh - a;
  const T rl = ((a - (rh - bb)) - (b + bb)) + yl;
  const T p = (rh * rh) * polynomial11(rh, kExpTail);
  // 1 + rh exactly, then the rest.
  const T sh = 1.0 + rh;
  const T sl = (1.0 - sh) + rh;
  const T tail = p + (sl + rl * (sh + p));  // rl * e^rh: rl reaches 2^-43 for pow10
  const T hi = sh + tail;
  const T lo = (sh - hi) + tail;
  return {hi, lo, bitsOf(shifted)};
}

// 2^(k + extra) for the k of expParts, if -1022 <= k + extra <= 1023.
template <class T>
[[gnu::always_inline]] inline T powerOfTwo(Bits<T> k, int extra = 0) {
  return fromBits<T>((k + static_cast<std::uint64_t>(1023 + extra)) << 52);
}

}  // namespace tovik::math
