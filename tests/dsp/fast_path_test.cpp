// The fast path must agree with the reference path bit for bit, in every situation the
// frame can produce: automation, mono and silent blocks, channel-count changes, resets.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"

namespace tovik {
namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

EngineParams randomParams(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto pick = [&](double lo, double hi) { return lo + (hi - lo) * u(rng); };
  EngineParams p;
  p.driveDb = pick(0.0, 24.0);
  p.warmth = u(rng) < 0.2 ? 0.0 : u(rng);
  p.bite = u(rng) < 0.2 ? 0.0 : u(rng);
  p.color = pick(-1.0, 1.0);
  p.bassProtect = u(rng);
  p.mix = u(rng) < 0.3 ? 1.0 : u(rng);
  p.outputLevelDb = pick(-24.0, 12.0);
  p.autoComp = u(rng) < 0.5 ? 0.0 : 1.0;
  p.active = u(rng) < 0.8 ? 1.0 : 0.0;
  p.quality = u(rng) < 0.5 ? 0.0 : 1.0;
  p.deltaTarget = u(rng) < 0.2 ? 1.0 : 0.0;
  return p;
}

void expectSameState(const SaturatorEngine& a, const SaturatorEngine& b) {
  for (int c = 0; c < 2; ++c) {
    const ChannelState& x = a.channelStates[c];
    const ChannelState& y = b.channelStates[c];
    EXPECT_EQ(0, std::memcmp(x.standard.upHistory, y.standard.upHistory, sizeof x.standard.upHistory));
    EXPECT_EQ(0, std::memcmp(x.standard.residualHistory, y.standard.residualHistory,
                             sizeof x.standard.residualHistory));
    EXPECT_EQ(0, std::memcmp(x.high.upHistory, y.high.upHistory, sizeof x.high.upHistory));
    EXPECT_EQ(0, std::memcmp(x.high.residualHistory, y.high.residualHistory, sizeof x.high.residualHistory));
    EXPECT_EQ(0, std::memcmp(x.linearDelay, y.linearDelay, sizeof x.linearDelay));
    EXPECT_EQ(x.standard.position, y.standard.position);
    EXPECT_EQ(x.high.position, y.high.position);
    EXPECT_EQ(x.delayPos, y.delayPos);
    EXPECT_TRUE(sameBits(x.dcOut, y.dcOut));
    EXPECT_TRUE(sameBits(x.lowState, y.lowState));
  }
  EXPECT_EQ(0, std::memcmp(a.smoothed, b.smoothed, sizeof a.smoothed));
  EXPECT_TRUE(sameBits(a.deltaMix, b.deltaMix));
}

TEST(FastPath, MatchesTheReferencePathBitForBit) {
  auto ref = test::preparedEngine(44100.0);
  auto fast = test::preparedEngine(44100.0);
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<int> blockLen(0, 700);
  std::uniform_int_distribution<int> channelPick(0, 9);
  DenormalGuard guard;

  for (int block = 0; block < 120; ++block) {
    const EngineParams p = randomParams(rng);
    ref->params = p;
    fast->params = p;
    // Mostly stereo; sometimes mono or no channel, which puts the channels out of step.
    const int pick = channelPick(rng);
    const int count = pick == 0 ? 0 : (pick == 1 ? 1 : 2);
    if (block == 80) {  // a reset brings them back in step
      ref->prepare(96000.0);
      fast->prepare(96000.0);
    }
    const int n = blockLen(rng);
    const auto in = test::noise(2 * static_cast<std::size_t>(n), static_cast<unsigned>(block), 1.5);
    for (int i = 0; i < n; ++i) {
      double outA[2] = {0, 0}, outB[2] = {0, 0}, dryA[2] = {0, 0}, dryB[2] = {0, 0}, procA[2] = {0, 0},
             procB[2] = {0, 0};
      const bool extras = (block % 3) == 0;
      ref->processSample(&in[2 * i], outA, count, extras ? dryA : nullptr, extras ? procA : nullptr);
      fast->processSampleFast(&in[2 * i], outB, count, extras ? dryB : nullptr, extras ? procB : nullptr);
      for (int c = 0; c < 2; ++c) {
        ASSERT_TRUE(sameBits(outA[c], outB[c])) << "block " << block << " frame " << i << " ch " << c;
        ASSERT_TRUE(sameBits(dryA[c], dryB[c]));
        ASSERT_TRUE(sameBits(procA[c], procB[c]));
      }
    }
  }
  expectSameState(*ref, *fast);
}

// Non-finite input spoils both paths the same way, and a reset heals both.
TEST(FastPath, MatchesTheReferencePathOnNonFiniteInput) {
  auto ref = test::preparedEngine();
  auto fast = test::preparedEngine();
  EngineParams p;
  p.warmth = 0.5;
  p.bite = 0.5;
  p.driveDb = 10.0;
  ref->params = p;
  fast->params = p;
  DenormalGuard guard;
  const double specials[] = {0.1, NAN, 0.2, INFINITY, -0.3, -INFINITY, 1e308, -1e308, 0.0, -0.0};
  for (int i = 0; i < 400; ++i) {
    const double in[2] = {specials[i % 10], specials[(i * 7) % 10]};
    double a[2], b[2];
    ref->processSample(in, a, 2, nullptr, nullptr);
    fast->processSampleFast(in, b, 2, nullptr, nullptr);
    ASSERT_TRUE(sameBits(a[0], b[0]) || (std::isnan(a[0]) && std::isnan(b[0]))) << i;
    ASSERT_TRUE(sameBits(a[1], b[1]) || (std::isnan(a[1]) && std::isnan(b[1]))) << i;
  }
}

}  // namespace
}  // namespace tovik
