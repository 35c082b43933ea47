// The engine's own math functions: their accuracy against the 64-bit-mantissa long double
// functions, their special values, and the same bits from a vector lane as from a scalar call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/portable_math.h"

namespace tovik {
namespace {

// A bit comparison tells −0 from +0, which == treats as equal.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// |got - exact| in units of the last place of the exact value rounded to double.
double ulpError(double got, long double exact) {
  // frexp gives rounded = m · 2^e with m in [0.5, 1), so one ulp is 2^(e − 53); for rounded = 1.0,
  // e = 1 and the ulp is 2^−52. The difference is taken in long double so the error is not rounded
  // away.
  const double rounded = static_cast<double>(exact);
  // An exact value that rounds to zero has no ulp scale, so any nonzero result counts as
  // infinitely wrong.
  if (rounded == 0.0) return got == 0.0 ? 0.0 : INFINITY;
  int e = 0;
  std::frexp(rounded, &e);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / std::ldexp(1.0L, e - 53));
}

struct AccuracyCase {
  const char* name;
  double lo, hi;
  double maxUlp;
  double (*ours)(double);
  long double (*exact)(long double);
};

TEST(PortableMath, StaysWithinItsErrorBoundOverTheRangesTheEngineUses) {
  const AccuracyCase cases[] = {
      {"tanh, curve inputs", -6.0, 6.0, 2.0, [](double x) { return pmath::tanh(x); },
       [](long double x) { return tanhl(x); }},
      {"tanh, near zero", -1e-4, 1e-4, 2.0, [](double x) { return pmath::tanh(x); },
       [](long double x) { return tanhl(x); }},
      {"tanh, to saturation", -30.0, 30.0, 2.0, [](double x) { return pmath::tanh(x); },
       [](long double x) { return tanhl(x); }},
      {"hypot(1, x)", -8.0, 8.0, 0.501, [](double x) { return pmath::hypot1(x); },
       [](long double x) { return hypotl(1.0L, x); }},
      {"hypot(1, x), large", -3e9, 3e9, 0.501, [](double x) { return pmath::hypot1(x); },
       [](long double x) { return hypotl(1.0L, x); }},
      {"10^x, gains", -1.3, 1.3, 0.9, [](double x) { return pmath::exp10(x); },
       [](long double x) { return powl(10.0L, x); }},
      {"10^x, wide", -300.0, 300.0, 0.9, [](double x) { return pmath::exp10(x); },
       [](long double x) { return powl(10.0L, x); }},
      {"exp, coefficients", -0.2, 0.0, 0.9, [](double x) { return pmath::exp(x); },
       [](long double x) { return expl(x); }},
      {"exp, wide", -700.0, 700.0, 0.9, [](double x) { return pmath::exp(x); },
       [](long double x) { return expl(x); }},
      {"sin", -40.0, 40.0, 0.8, [](double x) { return pmath::sin(x); }, [](long double x) { return sinl(x); }},
      {"cos", -40.0, 40.0, 0.8, [](double x) { return pmath::cos(x); }, [](long double x) { return cosl(x); }},
  };
  // A fixed seed keeps the inputs reproducible, and worstAt reports where a failing range went
  // wrong.
  std::mt19937_64 rng(5);
  for (const AccuracyCase& c : cases) {
    std::uniform_real_distribution<double> dist(c.lo, c.hi);
    double worst = 0.0, worstAt = 0.0;
    for (int i = 0; i < 200000; ++i) {
      const double x = dist(rng);
      const double err = ulpError(c.ours(x), c.exact(x));
      if (err > worst) {
        worst = err;
        worstAt = x;
      }
    }
    EXPECT_LE(worst, c.maxUlp) << c.name << ", at " << worstAt;
  }
}

// The kernels' design evaluates sin at multiples of pi/8 (near its zeros, where a poor
// argument reduction loses every digit) and cos at multiples of 2 pi / 192.
TEST(PortableMath, SinAndCosAreAccurateAtTheKernelDesignsArguments) {
  double worst = 0.0;
  for (int i = -96; i <= 96; ++i) {
    // a is the double nearest iπ/8, and sinl(a) is the true sine of that double: for i = 8 it is
    // about 1.22e−16, so only an exact argument reduction stays within 0.8 ulp.
    const double a = (i * 0.125) * 3.141592653589793;
    if (a != 0.0) worst = std::max(worst, ulpError(pmath::sin(a), sinl(a)));
  }
  for (int i = 0; i <= 192; ++i) {
    for (double twoOrFourPi : {6.283185307179586, 12.566370614359172}) {
      for (double lengthMinusOne : {48.0, 192.0}) {
        // Covers i · 2π and i · 4π over 48 and 192, reaching 16π at i = 192.
        const double a = (i * twoOrFourPi) / lengthMinusOne;
        worst = std::max(worst, ulpError(pmath::cos(a), cosl(a)));
      }
    }
  }
  EXPECT_LE(worst, 0.8);
}

TEST(PortableMath, SpecialValues) {
  const double inf = INFINITY;
  struct Case {
    double x, tanh, hypot1, exp10, exp;
  } cases[] = {
      {0.0, 0.0, 1.0, 1.0, 1.0},
      {-0.0, -0.0, 1.0, 1.0, 1.0},
      {inf, 1.0, inf, inf, inf},
      {-inf, -1.0, inf, 0.0, 0.0},
      {1e308, 1.0, 1e308, inf, inf},
      {-1e308, -1.0, 1e308, 0.0, 0.0},
      {1e-300, 1e-300, 1.0, 1.0, 1.0},
      {3e9, 1.0, 3e9, inf, inf},
  };
  // Each row must match bit for bit, so tanh(−0) has to keep its sign. hypot1(3e9) must be exactly
  // 3e9 because the 1 is lost in rounding, and hypot1(1e308) must not overflow.
  for (const Case& c : cases) {
    EXPECT_TRUE(sameBits(pmath::tanh(c.x), c.tanh)) << "tanh " << c.x << ": " << pmath::tanh(c.x);
    EXPECT_TRUE(sameBits(pmath::hypot1(c.x), c.hypot1)) << "hypot1 " << c.x;
    EXPECT_TRUE(sameBits(pmath::exp10(c.x), c.exp10)) << "exp10 " << c.x << ": " << pmath::exp10(c.x);
    EXPECT_TRUE(sameBits(pmath::exp(c.x), c.exp)) << "exp " << c.x;
  }
  // NaN is checked with isnan, because sameBits would also compare payloads.
  EXPECT_TRUE(std::isnan(pmath::tanh(std::nan(""))));
  EXPECT_TRUE(std::isnan(pmath::hypot1(std::nan(""))));
  EXPECT_TRUE(std::isnan(pmath::exp10(std::nan(""))));
  EXPECT_TRUE(std::isnan(pmath::exp(std::nan(""))));
  EXPECT_TRUE(std::isnan(pmath::sin(std::nan(""))));
  EXPECT_EQ(pmath::sin(0.0), 0.0);
  EXPECT_EQ(pmath::cos(0.0), 1.0);
}

// Each lane of a vector gets exactly the scalar call's bits: random values of every
// magnitude and sign, and the special ones.
TEST(PortableMath, VectorLanesGiveTheScalarBits) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-60, 12);
  // The fixed values add signed zeros, infinities, NaN, subnormals and arguments near the edges of
  // exp's range.
  std::vector<double> xs = {0.0, -0.0, INFINITY, -INFINITY, NAN, 1e-310, -1e-310, 1e308, 709.8, -745.5, 0.18};
  for (int i = 0; i < 100000; ++i) xs.push_back(std::ldexp(mantissa(rng), exponent(rng)));
  // Values are paired into the two lanes; with 11 + 100000 = 100011 inputs the last one has no
  // partner and is skipped.
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
    const pmath::v2d v = {xs[i], xs[i + 1]};
    const pmath::v2d results[4] = {pmath::tanh(v), pmath::hypot1(v), pmath::exp10(v), pmath::exp(v)};
    for (int lane = 0; lane < 2; ++lane) {
      const double x = xs[i + lane];
      const double scalar[4] = {pmath::tanh(x), pmath::hypot1(x), pmath::exp10(x), pmath::exp(x)};
      for (int f = 0; f < 4; ++f) {
        // Two NaNs pass whatever their payloads; function index f follows the order tanh, hypot1,
        // exp10, exp.
        ASSERT_TRUE(sameBits(results[f][lane], scalar[f]) || (std::isnan(results[f][lane]) && std::isnan(scalar[f])))
            << "function " << f << " at " << x;
      }
    }
  }
}

}  // namespace
}  // namespace tovik
