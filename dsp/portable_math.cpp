#include "dsp/portable_math.h"

namespace tovik::pmath {

namespace {

// pi/2 in four pieces, the first three of 33 bits: q * piece is exact for |q| < 2^20.
constexpr double kPio2[4] = {0x1.921fb54400000p+0, 0x1.0b4611a600000p-34, 0x1.3198a2e000000p-69,
                             0x1.b839a252049c1p-104};
constexpr double kTwoOverPi = 0.6366197723675814;

constexpr double inverseFactorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f = f * i;  // exact up to 22!
  return 1.0 / f;
}

// x - q * pi/2 as rh + rl, for an integral q with |q| < 2^20.
struct Reduced {
  double rh, rl;
  int quadrant;
};
Reduced reduce(double x) {
  const double q = detail::roundToInt(x * kTwoOverPi);
  const double r = x - q * kPio2[0];  // exact: both are within a factor of two, or q is 0
  const double w = q * kPio2[1];
  const double t = r - w;
  const double bb = t - r;
  double e = (r - (t - bb)) + (-w - bb);
  e = (e - q * kPio2[2]) - q * kPio2[3];
  const double rh = t + e;
  const double rl = e - (rh - t);
  return {rh, rl, static_cast<int>(static_cast<long long>(q) & 3)};
}

// sin(x + y) and cos(x + y) for |x| <= pi/4 and |y| tiny, from their Taylor series.
double sinKernel(double x, double y) {
  const double z = x * x;
  const double v = z * x;
  double r = -inverseFactorial(19);
  for (int n = 17; n >= 5; n -= 2) r = (n % 4 == 1 ? inverseFactorial(n) : -inverseFactorial(n)) + z * r;
  return x - ((z * (0.5 * y - v * r) - y) - v * -inverseFactorial(3));
}
double cosKernel(double x, double y) {
  const double z = x * x;
  double c = inverseFactorial(20);
  for (int n = 18; n >= 4; n -= 2) c = (n % 4 == 0 ? inverseFactorial(n) : -inverseFactorial(n)) + z * c;
  const double r = z * c;
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

}  // namespace

double sin(double x) {
  const Reduced a = reduce(x);
  switch (a.quadrant) {
    case 0: return sinKernel(a.rh, a.rl);
    case 1: return cosKernel(a.rh, a.rl);
    case 2: return -sinKernel(a.rh, a.rl);
    default: return -cosKernel(a.rh, a.rl);
  }
}

double cos(double x) {
  const Reduced a = reduce(x);
  switch (a.quadrant) {
    case 0: return cosKernel(a.rh, a.rl);
    case 1: return -sinKernel(a.rh, a.rl);
    case 2: return -cosKernel(a.rh, a.rl);
    default: return sinKernel(a.rh, a.rl);
  }
}

}  // namespace tovik::pmath
