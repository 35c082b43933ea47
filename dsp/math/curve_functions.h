#pragma once
// The curve's two functions, written once for one double (the definition) and for vectors
// of doubles (the same operations lane by lane, hence the same bits). Both are odd exactly:
// they work on |x| and put back the sign of x. NaN in gives NaN out; a denormal input is
// its own result without flush-to-zero and zero (of its sign) with it.
#include "dsp/math/exp_core.h"
#include "dsp/math/lanes.h"

namespace tovik::math {

// (tanh(x) - x) / x^3 as a polynomial in x^2 on [0, 0.3025], fitted for this engine
// (Chebyshev, relative error 2^-54).
inline constexpr double kTanhSmall[] = {
    -0x1.59a834187ce23p-16, 0x1.64fd88e9900a5p-14, -0x1.ec1091436eb2ap-13, 0x1.34c5a8a996cd4p-11,
    -0x1.7d97cfd138c28p-10, 0x1.d6d339333f329p-9,  -0x1.226e32f00cf0cp-7,  0x1.664f487713373p-6,
    -0x1.ba1ba1b9fec84p-5,  0x1.1111111111032p-3,  -0x1.5555555555555p-2,
};

// tanh(x) within one unit in the last place of the correctly rounded value.
//  |x| < 0.55: x + x * (x^2 * P(x^2)), the correction below a tenth of the result;
//  otherwise 1 - d with d = 2 / (e^(2|x|) + 1) <= 1/2: e^(2|x|) is carried in two doubles,
//  d's rounding costs at most a quarter unit of the result and 1 - d is formed exactly
//  before the last rounding. From |x| = 20 on the result is 1 (d < 2^-57).
template <class T>
[[gnu::always_inline]] inline T tanh(T x) {
  const T ax = magnitude(x);

  const T z = ax * ax;
  const T small = ax + ax * (z * polynomial11(z, kTanhSmall));

  const T a = select(ax > 20.0, splat<T>(20.0), ax);  // NaN stays NaN
  const ExpParts<T> e = expParts(a + a, splat<T>(0.0));
  const T scale = powerOfTwo<T>(e.k);
  const T eh = e.hi * scale;
  const T el = e.lo * scale;
  const T wh = eh + 1.0;  // eh >= 1 wherever this branch is taken
  const T wl = ((eh - wh) + 1.0) + el;
  const T q = 2.0 / wh;
  const T dl = (q * q) * (wl * -0.5);  // d = 2 / (wh + wl) = q - q^2 wl / 2
  const T th = 1.0 - q;
  const T tl = (1.0 - th) - q;
  const T large = th + (tl - dl);

  return withSignOf(select(ax < 0.55, small, large), x);
}

// x / sqrt(1 + x^2), the Bite stage's soft limit, within one unit in the last place.
// 1 + x^2 is carried in two doubles (only the square's own rounding, at most half a unit of
// the result, is left out), its square root is corrected by its exact remainder and the
// quotient once by its own. From |x| = 2^27 on (infinities included) the result is 1
// exactly: 1 - 1/(2x^2) already rounds to 1 there.
template <class T>
[[gnu::always_inline]] inline T bite(T x) {
  const T ax = magnitude(x);
  const auto big = ax >= 0x1p27;
  const T a = select(big, splat<T>(1.0), ax);  // NaN stays NaN

  const Product<T> s = exactSum(splat<T>(1.0), a * a);  // 1 + a^2 = s.hi + s.lo

  const T h = squareRoot(s.hi);
  const Product<T> hh = exactSquare(h);
  const T rem = ((s.hi - hh.hi) - hh.lo) + s.lo;  // 1 + a^2 - h^2
  const T inv = 1.0 / h;
  const T hl = rem * (0.5 * inv);  // sqrt(1 + a^2) = h + hl

  const T q0 = a * inv;
  const Product<T> qh = exactProduct(q0, h);
  const T qr = ((a - qh.hi) - qh.lo) - q0 * hl;  // a - q0 * (h + hl)
  const T q = q0 + qr * inv;

  return withSignOf(select(big, splat<T>(1.0), q), x);
}

}  // namespace tovik::math
