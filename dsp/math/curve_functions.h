#pragma once
// The curve's two functions, written once for one double (the definition) and for vectors
// of doubles (the same operations lane by lane, hence the same bits). Both are odd exactly:
// they work on |x| and put back the sign of x. NaN in gives NaN out; a denormal input is
// its own result without flush-to-zero and zero (of its sign) with it.
#include "dsp/math/exp_core.h"
#include "dsp/math/lanes.h"

namespace tovik::math {

// (tanh(x) - x) / x^3 as a polynomial in x^2 on [0, 0.25], fitted for this engine
// (Chebyshev, relative error 2^-54).
inline constexpr double kTanhSmall[] = {
    -0x1.8117b15cbb104p-16, 0x1.71eb85bee4b4ap-14, -0x1.efab6555ccc22p-13, 0x1.350ce30757046p-11,
    -0x1.7d9e74586c684p-10, 0x1.d6d39b48449bfp-9,  -0x1.226e34a851d2cp-7,  0x1.664f487fed22ap-6,
    -0x1.ba1ba1ba15daap-5,  0x1.11111111110ecp-3,  -0x1.5555555555555p-2,
};

// tanh(x) within one unit in the last place of the correctly rounded value.
//  |x| < 0.5: x + x * (x^2 * P(x^2)), the correction below 1/12 of the result;
//  otherwise 1 - d with d = 2 / (e^(2|x|) + 1) carried in two doubles, so the subtraction
//  that leaves tanh loses nothing; from |x| = 20 on the result is 1 (d < 2^-57).
template <class T>
[[gnu::always_inline]] inline T tanh(T x) {
  const T ax = magnitude(x);

  const T z = ax * ax;
  const T small = ax + ax * (z * polynomial(z, kTanhSmall));

  const T a = select(ax > 20.0, splat<T>(20.0), ax);  // NaN stays NaN
  const ExpParts<T> e = expParts(a + a, splat<T>(0.0));
  const T scale = powerOfTwo<T>(e.k);
  const T eh = e.hi * scale;
  const T el = e.lo * scale;
  const T wh = eh + 1.0;  // eh >= 1 wherever this branch is taken
  const T wl = ((eh - wh) + 1.0) + el;
  const T q = 2.0 / wh;
  const Product<T> qw = exactProduct(q, wh);
  const T rem = ((2.0 - qw.hi) - qw.lo) - q * wl;  // 2 - q * (wh + wl)
  const T dl = rem * (q * 0.5);                      // d = q + dl
  const T th = 1.0 - q;
  const T tl = (1.0 - th) - q;
  const T large = th + (tl - dl);

  return withSignOf(select(ax < 0.5, small, large), x);
}

// x / sqrt(1 + x^2), the bite stage's soft limit, within one unit in the last place.
// 1 + x^2 is formed exactly in two doubles, its square root and the quotient are each
// corrected once by their exact remainders. From |x| = 2^27 on (infinities included)
// the result is 1 exactly: 1 - 1/(2x^2) already rounds to 1 there.
template <class T>
[[gnu::always_inline]] inline T bite(T x) {
  const T ax = magnitude(x);
  const auto big = ax >= 0x1p27;
  const T a = select(big, splat<T>(1.0), ax);  // NaN stays NaN

  const Product<T> aa = exactProduct(a, a);
  const T s = 1.0 + aa.hi;
  const T sb = s - 1.0;
  const T sl = ((1.0 - (s - sb)) + (aa.hi - sb)) + aa.lo;  // s + sl = 1 + a^2

  const T h = squareRoot(s);
  const Product<T> hh = exactProduct(h, h);
  const T rem = ((s - hh.hi) - hh.lo) + sl;  // 1 + a^2 - h^2
  const T inv = 1.0 / h;
  const T hl = rem * (0.5 * inv);  // sqrt(1 + a^2) = h + hl

  const T q0 = a * inv;
  const Product<T> qh = exactProduct(q0, h);
  const T qr = ((a - qh.hi) - qh.lo) - q0 * hl;  // a - q0 * (h + hl)
  const T q = q0 + qr * inv;

  return withSignOf(select(big, splat<T>(1.0), q), x);
}

}  // namespace tovik::math
