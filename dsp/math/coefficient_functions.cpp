#include "dsp/math/coefficient_functions.h"

#include <bit>
#include <cstdint>

#include "dsp/math/exp_core.h"
#include "dsp/math/lanes.h"

namespace tovik::math {

namespace {

constexpr double kInfinity = __builtin_inf();

// e^(yh + yl), rounded once; |yh| <= 746 (beyond that the callers have decided already).
double expOf(double yh, double yl) {
  const ExpParts<double> e = expParts(yh, yl);
  const double v = e.hi + e.lo;
  const std::int64_t k = static_cast<std::int64_t>(e.k << 52) >> 52;
  // 2^k alone would leave the normal range at both ends: scale in two steps.
  if (k > 1000) return (v * powerOfTwo<double>(e.k, -100)) * 0x1p100;
  if (k < -1000) return (v * powerOfTwo<double>(e.k, 600)) * 0x1p-600;
  return v * powerOfTwo<double>(e.k);
}

// ln 10 = kLn10Hi + kLn10Lo.
constexpr double kLn10Hi = 0x1.26bb1bbb55516p+1;
constexpr double kLn10Lo = -0x1.f48ad494ea3e9p-53;
// pi / 2 = kHalfPi1 + kHalfPi2 + kHalfPi3; the first two have 33 significant bits, so
// their products with a quadrant number below 2^20 are exact.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
// pi / 2 = kHalfPiHi + kHalfPiLo.
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// (sin r - r) / r^3 and (cos r - 1 + r^2 / 2) / r^4 as polynomials in r^2 for |r| <= pi/4,
// fitted for this engine (Chebyshev, relative errors 2^-54 and 2^-52.4).
constexpr double kSinTail[] = {
    -0x1.ab17a79237a19p-41, 0x1.61217ec01749dp-33, -0x1.ae64541266378p-26, 0x1.71de3a54605eep-19,
    -0x1.a01a01a019936p-13, 0x1.1111111111110p-7,  -0x1.5555555555555p-3,
};
constexpr double kCosTail[] = {
    0x1.ab783376962cfp-45,  -0x1.9394b9c9c20a4p-37, 0x1.1eed8deb6d561p-29, -0x1.27e4fb7712bdfp-22,
    0x1.a01a01a019d0ap-16,  -0x1.6c16c16c16c16p-10, 0x1.5555555555555p-5,
};

// sin and cos of r = rh + rl, |r| <= pi/4 (and a little), rl below half an ulp of rh.
double sinNear(double rh, double rl) {
  const double z = rh * rh;
  // sin(rh + rl) = sin rh + rl cos rh, cos rh = 1 - z/2 to the precision rl needs.
  return rh + ((rl - rl * (z * 0.5)) + rh * (z * polynomial(z, kSinTail)));
}
double cosNear(double rh, double rl) {
  const Product<double> z = exactProduct(rh, rh);
  const double half = z.hi * 0.5;  // exact
  const double w = 1.0 - half;
  const double e = (1.0 - w) - half;
  // cos(rh + rl) = 1 - z/2 + z^2 C(z) - rl sin rh.
  return w + (e + (((z.hi * z.hi) * polynomial(z.hi, kCosTail) - z.lo * 0.5) - rl * rh));
}

// |x| = n * pi/2 + (rh + rl), |rh + rl| <= pi/4; only n modulo 4 matters.
struct Reduced {
  int n;
  double rh, rl;
};

// 1280 bits of 2/pi after the binary point, most significant first: enough for the
// largest double's exponent plus the 192 bits the reduction below multiplies with.
constexpr std::uint64_t kTwoOverPiBits[] = {
    0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull, 0xdb6295993c439041ull, 0xfe5163abdebbc561ull,
    0xb7246e3a424dd2e0ull, 0x06492eea09d1921cull, 0xfe1deb1cb129a73eull, 0xe88235f52ebb4484ull,
    0xe99c7026b45f7e41ull, 0x3991d639835339f4ull, 0x9c845f8bbdf9283bull, 0x1ff897ffde05980full,
    0xef2f118b5a0a6d1full, 0x6d367ecf27cb09b7ull, 0x4f463f669e5fea2dull, 0x7527bac7ebe5f17bull,
    0x3d0739f78a5292eaull, 0x6bfb5fb11f8d5d08ull, 0x56033046fc7b6babull, 0xf0cfbc209af4361dull,
};

// Bits i .. i + 63 of 2/pi (bit 1 is the first after the binary point).
std::uint64_t twoOverPiWord(int i) {
  const int q = (i - 1) / 64;
  const int r = (i - 1) % 64;
  if (r == 0) return kTwoOverPiBits[q];
  return (kTwoOverPiBits[q] << r) | (kTwoOverPiBits[q + 1] >> (64 - r));
}

using u128 = unsigned __int128;

// Bits pos .. pos + 63 of the 256-bit number p (limb 0 least significant).
std::uint64_t bitsAt(const std::uint64_t (&p)[4], int pos) {
  const int q = pos / 64;
  const int r = pos % 64;
  const std::uint64_t low = q < 4 ? p[q] >> r : 0;
  const std::uint64_t high = (r != 0 && q + 1 < 4) ? p[q + 1] << (64 - r) : 0;
  return low | high;
}

// For |x| >= 2^20: x times 2/pi in integer arithmetic, from the 192 bits of 2/pi that
// reach the quadrant and the 128 fraction bits after it.
Reduced reduceLarge(double ax) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(ax);
  const int e = static_cast<int>(bits >> 52) - 1023;
  const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
  const int s = e - 52;  // ax = m * 2^s
  // Bits of 2/pi before index s - 1 add multiples of 4 to x * 2/pi: they cannot change
  // the quadrant.
  const int i0 = s - 1 > 1 ? s - 1 : 1;
  const std::uint64_t w[3] = {twoOverPiWord(i0), twoOverPiWord(i0 + 64), twoOverPiWord(i0 + 128)};
  // p = m * (w0 w1 w2), 256 bits.
  std::uint64_t p[4] = {0, 0, 0, 0};
  const u128 p2 = static_cast<u128>(m) * w[2];
  const u128 p1 = static_cast<u128>(m) * w[1] + static_cast<std::uint64_t>(p2 >> 64);
  const u128 p0 = static_cast<u128>(m) * w[0] + static_cast<std::uint64_t>(p1 >> 64);
  p[0] = static_cast<std::uint64_t>(p2);
  p[1] = static_cast<std::uint64_t>(p1);
  p[2] = static_cast<std::uint64_t>(p0);
  p[3] = static_cast<std::uint64_t>(p0 >> 64);
  // x * 2/pi = p * 2^(s - i0 - 191): the binary point lies above bit fb of p.
  const int fb = i0 + 191 - s;
  int n = static_cast<int>(bitsAt(p, fb) & 3);
  u128 frac = (static_cast<u128>(bitsAt(p, fb - 64)) << 64) | bitsAt(p, fb - 128);
  bool negative = false;
  if (frac >> 127) {  // at least one half: round the quadrant up
    n = (n + 1) & 3;
    frac = -frac;
    negative = true;
  }
  // f = frac / 2^128 as fh + fl, then r = f * pi/2 in two doubles.
  const double fh = static_cast<double>(frac) * 0x1p-128;
  const u128 fhBits = static_cast<u128>(fh * 0x1p128);
  const double fl = (frac >= fhBits ? static_cast<double>(frac - fhBits) : -static_cast<double>(fhBits - frac)) * 0x1p-128;
  const Product<double> r = exactProduct(fh, kHalfPiHi);
  const double tail = r.lo + (fh * kHalfPiLo + fl * kHalfPiHi);
  double rh = r.hi + tail;
  double rl = (r.hi - rh) + tail;
  if (negative) {
    rh = -rh;
    rl = -rl;
  }
  return {n, rh, rl};
}

Reduced reduce(double ax) {
  if (ax < 0x1p20) {
    const double k = (ax * kTwoOverPi + kRoundMagic) - kRoundMagic;
    const double t1 = ax - k * kHalfPi1;  // exact
    const double b2 = k * kHalfPi2;        // exact
    const Product<double> t2 = exactSum(t1, -b2);
    const Product<double> r = exactSum(t2.hi, -(k * kHalfPi3));
    return {static_cast<int>(static_cast<std::int64_t>(k) & 3), r.hi, r.lo + t2.lo};
  }
  return reduceLarge(ax);
}

}  // namespace

double exp(double x) {
  if (x != x) return x;
  if (x > 710.0) return kInfinity;
  if (x < -746.0) return 0.0;
  return expOf(x, 0.0);
}

double pow10(double x) {
  if (x != x) return x;
  if (x > 310.0) return kInfinity;
  if (x < -325.0) return 0.0;
  const Product<double> y = exactProduct(x, kLn10Hi);
  return expOf(y.hi, y.lo + x * kLn10Lo);
}

double sin(double x) {
  const double ax = magnitude(x);
  if (!(ax <= __DBL_MAX__)) return x - x;  // NaN for NaN and the infinities
  const Reduced r = reduce(ax);
  double v;
  switch (r.n) {
    case 0: v = sinNear(r.rh, r.rl); break;
    case 1: v = cosNear(r.rh, r.rl); break;
    case 2: v = -sinNear(r.rh, r.rl); break;
    default: v = -cosNear(r.rh, r.rl); break;
  }
  return (bitsOf(x) & kSignBit) ? -v : v;  // odd
}

double cos(double x) {
  const double ax = magnitude(x);
  if (!(ax <= __DBL_MAX__)) return x - x;
  const Reduced r = reduce(ax);
  switch (r.n) {
    case 0: return cosNear(r.rh, r.rl);
    case 1: return -sinNear(r.rh, r.rl);
    case 2: return -cosNear(r.rh, r.rl);
    default: return sinNear(r.rh, r.rl);
  }
}

}  // namespace tovik::math
