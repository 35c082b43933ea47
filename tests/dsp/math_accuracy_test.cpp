// dsp/math against quadruple precision (libquadmath): every result within one unit in the
// last place of the correctly rounded value, over the ranges the engine uses, the whole
// range and the special values; odd functions exactly odd, NaN in gives NaN out.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

extern "C" {
#include <quadmath.h>
}

#include "dsp/math/coefficient_functions.h"
#include "dsp/math/curve_functions.h"

namespace tovik {
namespace {

// Position of a double on the line of all doubles, so that neighbours differ by 1.
std::int64_t ordinal(double x) {
  const auto b = std::bit_cast<std::int64_t>(x);
  return b < 0 ? std::int64_t(0x8000000000000000ull) - b : b;
}

struct Case {
  const char* name;
  std::function<double(double)> ours;
  std::function<__float128(double)> exact;
  int symmetry;  // +1 odd, -1 even, 0 neither
  std::function<std::vector<double>(std::mt19937_64&)> inputs;
};

// Random doubles: n uniform on [lo, hi] and n with a random sign and magnitude 2^e, e
// uniform in [emin, emax].
void addUniform(std::vector<double>& v, std::mt19937_64& rng, int n, double lo, double hi) {
  std::uniform_real_distribution<double> d(lo, hi);
  for (int i = 0; i < n; ++i) v.push_back(d(rng));
}
void addLogUniform(std::vector<double>& v, std::mt19937_64& rng, int n, double emin, double emax) {
  std::uniform_real_distribution<double> e(emin, emax);
  for (int i = 0; i < n; ++i) v.push_back((rng() & 1 ? -1.0 : 1.0) * std::exp2(e(rng)));
}
void addEdges(std::vector<double>& v) {
  for (double x : {0.0, 4.9e-324, 2.2250738585072009e-308, 2.2250738585072014e-308, 1e-300, 0x1p-27,
                   0.5, 1.0, 19.0, 20.0, 22.0, 0x1p27, 1e300, 1.7976931348623157e308, double(INFINITY)}) {
    v.push_back(x);
    v.push_back(-x);
  }
}

const Case kCases[] = {
    {"tanh", [](double x) { return math::tanh(x); }, [](double x) { return tanhq(x); }, 1,
     [](std::mt19937_64& rng) {
       std::vector<double> v;
       addUniform(v, rng, 500000, -25.0, 25.0);  // the curve's input u + 0.18 and saturation
       addLogUniform(v, rng, 500000, -1080.0, 10.0);
       return v;
     }},
    {"bite", [](double x) { return math::bite(x); },
     [](double x) { return std::isinf(x) ? __float128(x > 0 ? 1 : -1) : __float128(x) / sqrtq(1 + __float128(x) * x); }, 1,
     [](std::mt19937_64& rng) {
       std::vector<double> v;
       addUniform(v, rng, 500000, -8.0, 8.0);
       addLogUniform(v, rng, 500000, -1080.0, 1024.0);
       return v;
     }},
    {"exp", [](double x) { return math::exp(x); }, [](double x) { return expq(x); }, 0,
     [](std::mt19937_64& rng) {
       std::vector<double> v;
       addUniform(v, rng, 400000, -1.0, 0.0);  // the filter and meter coefficients
       addUniform(v, rng, 400000, -746.0, 710.0);
       addLogUniform(v, rng, 200000, -1080.0, 10.0);
       return v;
     }},
    {"pow10", [](double x) { return math::pow10(x); }, [](double x) { return powq(10, x); }, 0,
     [](std::mt19937_64& rng) {
       std::vector<double> v;
       addUniform(v, rng, 400000, -3.0, 3.0);  // the gains, in decades
       addUniform(v, rng, 400000, -325.0, 310.0);
       addLogUniform(v, rng, 200000, -1080.0, 9.0);
       for (int k = -22; k <= 22; ++k) v.push_back(k);  // exact powers
       return v;
     }},
    {"sin", [](double x) { return math::sin(x); }, [](double x) { return sinq(x); }, 1,
     [](std::mt19937_64& rng) {
       std::vector<double> v;
       addUniform(v, rng, 500000, -38.0, 38.0);  // the sinc's arguments
       addLogUniform(v, rng, 500000, -1080.0, 1024.0);
       for (int k = -12; k <= 12; ++k) v.push_back(k * 3.141592653589793);
       return v;
     }},
    {"cos", [](double x) { return math::cos(x); }, [](double x) { return cosq(x); }, -1,
     [](std::mt19937_64& rng) {
       std::vector<double> v;
       addUniform(v, rng, 500000, 0.0, 12.6);  // the window's arguments
       addLogUniform(v, rng, 500000, -1080.0, 1024.0);
       for (int k = -8; k <= 8; ++k) v.push_back(k * 1.5707963267948966);
       return v;
     }},
};

class MathAccuracy : public ::testing::TestWithParam<Case> {};

TEST_P(MathAccuracy, WithinOneUnitInTheLastPlace) {
  const Case& c = GetParam();
  std::mt19937_64 rng(29);
  std::vector<double> inputs = c.inputs(rng);
  addEdges(inputs);
  ASSERT_GE(inputs.size(), 1000000u);

  std::int64_t worstSteps = 0;
  double worstInput = 0.0;
  double worstUlps = 0.0;  // against the exact value, in units of the rounded one's ulp
  double worstUlpInput = 0.0;
  std::size_t notNearest = 0;
  for (double x : inputs) {
    const double y = c.ours(x);
    const __float128 e = c.exact(x);
    const double nearest = static_cast<double>(e);
    const std::int64_t steps =
        std::isnan(y) && std::isnan(nearest) ? 0 : std::llabs(ordinal(y) - ordinal(nearest));
    if (steps != 0) ++notNearest;
    if (steps > worstSteps) {
      worstSteps = steps;
      worstInput = x;
    }
    if (std::isfinite(nearest) && nearest != 0.0) {
      const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
      const double err = static_cast<double>(fabsq(__float128(y) - e) / ulp);
      if (err > worstUlps) {
        worstUlps = err;
        worstUlpInput = x;
      }
    }
    if (c.symmetry != 0 && !std::isnan(y)) {
      const double mirrored = c.ours(-x);
      const double expected = c.symmetry > 0 ? -y : y;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(mirrored), std::bit_cast<std::uint64_t>(expected)) << c.name << "(" << x << ")";
    }
  }
  std::printf("%-6s inputs %zu  largest error %.3f ulp (at %.17g)  not correctly rounded %.4f %%\n", c.name,
              inputs.size(), worstUlps, worstUlpInput, 100.0 * static_cast<double>(notNearest) / static_cast<double>(inputs.size()));
  EXPECT_LE(worstSteps, 1) << c.name << "(" << worstInput << ")";
  EXPECT_TRUE(std::isnan(c.ours(NAN)));
  EXPECT_TRUE(std::isnan(c.ours(-NAN)));
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(EveryFunction, MathAccuracy, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace tovik
