/*
 * Checks the oversampled shaper's interpolation kernel, its step output and the static curve, with
 * most tests run as a typed suite over StandardShaper and HighShaper. Every instance comes from
 * makeShaper, so initialise has run before a test reads kernel, the histories or position, or
 * calls step. The step tests look only at the returned residual: zero for a neutral curve, a peak
 * 24 calls after an impulse, and exact silence once the input has been zero long enough.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "dsp/oversampled_shaper.h"

namespace tovik {
namespace {

// Calls initialise right after construction; the kernel tests read kernel without any step, so
// they rely on it being built here.
template <class Shaper>
std::unique_ptr<Shaper> makeShaper() {
  auto s = std::make_unique<Shaper>();
  s->initialise();
  return s;
}

template <class Shaper>
class ShaperTest : public ::testing::Test {};
using ShaperTypes = ::testing::Types<StandardShaper, HighShaper>;
TYPED_TEST_SUITE(ShaperTest, ShaperTypes);

TYPED_TEST(ShaperTest, KernelIsNormalisedSymmetricLowPassWithTinyEndTaps) {
  auto s = makeShaper<TypeParam>();
  constexpr int L = TypeParam::kLength;
  constexpr int M = TypeParam::kCentre;
  constexpr int F = TypeParam::kFactor;
  const double* k = s->kernel;

  double sum = 0.0;
  for (int i = 0; i < L; ++i) sum += k[i];
  EXPECT_NEAR(sum, 1.0, 1e-15);

  for (int i = 0; i < L; ++i) {
    if (i != M) {
      EXPECT_LT(k[i], k[M]) << "tap " << i;
    }
    EXPECT_NEAR(k[i], k[L - 1 - i], 2e-17) << "tap " << i;
  }
  EXPECT_LT(k[M], 1.0 / F);
  EXPECT_GT(k[M], 1.0 / F - 1e-4);

  // End taps: the window is nearly zero there, but nothing is forced to zero.
  EXPECT_NE(k[0], 0.0);
  EXPECT_NE(k[L - 1], 0.0);
  EXPECT_LT(std::fabs(k[0]), 1e-30);

  // Each interpolator phase keeps unity gain within the kernel's ripple.
  for (int p = 0; p < F; ++p) {
    double phaseSum = 0.0;
    // Phase p sums taps p, p+F, p+2F and so on; scaled by F, each phase of the interpolator must
    // pass DC at unity gain, to within 2.1e-5.
    for (int i = p; i < L; i += F) phaseSum += F * k[i];
    EXPECT_NEAR(phaseSum, 1.0, 2.1e-5) << "phase " << p;
  }
}

TEST(StandardShaper, HalfBandZerosAreTinyButNotExactlyZero) {
  auto s = makeShaper<StandardShaper>();
  for (int i = 0; i < StandardShaper::kLength; ++i) {
    const int distance = i - StandardShaper::kCentre;
    // Taps an even, nonzero distance from the centre fall on the zeros of a half-band kernel; they
    // must be below 1e-16 yet keep their computed values rather than exactly 0.
    if (distance != 0 && distance % 2 == 0) {
      EXPECT_LE(std::fabs(s->kernel[i]), 1e-16) << "tap " << i;
      EXPECT_NE(s->kernel[i], 0.0) << "tap " << i;
    }
  }
}

TYPED_TEST(ShaperTest, ReinitialisingClearsHistoryAndRebuildsTheSameKernel) {
  auto a = makeShaper<TypeParam>();
  auto b = makeShaper<TypeParam>();
  for (int n = 0; n < 100; ++n) b->step(std::sin(n * 0.3), 0.7, 0.4);
  b->initialise();
  constexpr std::size_t bytes = sizeof(double) * TypeParam::kLength;
  // memcmp compares bytes, so the rebuilt kernel must match a fresh one bit for bit, not just to
  // within rounding.
  EXPECT_EQ(0, std::memcmp(a->kernel, b->kernel, bytes));
  EXPECT_EQ(0, std::memcmp(a->upHistory, b->upHistory, bytes));
  EXPECT_EQ(0, std::memcmp(a->residualHistory, b->residualHistory, bytes));
  EXPECT_EQ(a->position, b->position);
}

TYPED_TEST(ShaperTest, NeutralCurveReturnsExactZero) {
  auto s = makeShaper<TypeParam>();
  for (int n = 0; n < 400; ++n) {
    const double feed = 3.0 * std::sin(n * 0.71) + (n % 17 == 0 ? 40.0 : 0.0);
    ASSERT_EQ(s->step(feed, 0.0, 0.0), 0.0) << "call " << n;
  }
}

// An impulse's residual peaks exactly 24 calls later, symmetrically, and is gone
// (exactly 0.0) from the 49th call on, because the curve maps 0 to exactly 0.
TYPED_TEST(ShaperTest, ImpulseResidualIsDelayedBy24AndEndsExactly) {
  auto s = makeShaper<TypeParam>();
  double out[80];
  for (int n = 0; n < 80; ++n) out[n] = s->step(n == 0 ? 0.001 : 0.0, 1.0, 0.0);

  int peakAt = 0;
  for (int n = 1; n < 80; ++n) {
    if (std::fabs(out[n]) > std::fabs(out[peakAt])) peakAt = n;
  }
  EXPECT_EQ(peakAt, 24);
  EXPECT_LT(out[24], 0.0);
  EXPECT_NEAR(out[23], out[25], 1e-12 * std::fabs(out[24]));  // symmetric kernel: equal up to rounding
  for (int n = 49; n < 80; ++n) EXPECT_EQ(out[n], 0.0) << "call " << n;
  EXPECT_NE(out[48], 0.0);
}

TYPED_TEST(ShaperTest, ResidualReturnsToExactZeroAfterAnySignal) {
  auto s = makeShaper<TypeParam>();
  for (int n = 0; n < 300; ++n) s->step(0.8 * std::sin(n * 0.05) + 0.3, 0.6, 0.9);
  // 48 zero calls let the last nonzero input pass through the 49-call span seen in the impulse
  // test; every call after that must return exactly 0.0.
  for (int n = 0; n < 48; ++n) s->step(0.0, 0.6, 0.9);
  for (int n = 0; n < 50; ++n) ASSERT_EQ(s->step(0.0, 0.6, 0.9), 0.0) << "call " << n;
}

TEST(ShaperCurve, TanhOffsetMapsZeroToZero) {
  EXPECT_EQ(kTanhOffset, math::tanh(0.18));
  EXPECT_NEAR(kTanhOffset, 0.17808086811733018, 1e-16);
  EXPECT_EQ(curveResidual(0.0, 1.0, 1.0, kTanhOffset), 0.0);
}

TEST(ShaperCurve, ValuesShowTheAsymmetryAndTheClipper) {
  const double t0 = kTanhOffset;
  const double s1Pos = std::tanh(1.18) - t0;
  const double s1Neg = std::tanh(-0.82) - t0;
  struct Case {
    double u, w, b, expected;
  } cases[] = {
      {1.0, 1.0, 0.0, s1Pos - 1.0},
      {-1.0, 1.0, 0.0, s1Neg + 1.0},
      {1.0, 0.0, 1.0, 1.0 / std::sqrt(2.0) - 1.0},
      {1.0, 1.0, 1.0, s1Pos / std::sqrt(1.0 + s1Pos * s1Pos) - 1.0},
  };
  for (const Case& c : cases) {
    // The expected values are the shaped value minus the input: with w = 0 and b = 1, input 1
    // gives 1/sqrt(2) - 1, about -0.293.
    EXPECT_NEAR(curveResidual(c.u, c.w, c.b, t0), c.expected, 1e-15) << c.u << " " << c.w << " " << c.b;
  }
  // Positive inputs bend more than negative ones: the even-harmonic asymmetry.
  const double pos = curveResidual(1.0, 1.0, 0.0, t0);
  const double neg = curveResidual(-1.0, 1.0, 0.0, t0);
  EXPECT_LT(pos, 0.0);
  EXPECT_GT(neg, 0.0);
  // tanh(1.18) - t0 is about 0.649, a residual near -0.351, while tanh(-0.82) - t0 is about
  // -0.853, a residual near 0.147.
  EXPECT_LT(neg, -pos);
}

}  // namespace
}  // namespace tovik
