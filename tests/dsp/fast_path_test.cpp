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

namespace tovik {
namespace {

// Records what a capturing block hands the capture step.
struct RecordingCapture {
  bool arm = true;
  std::vector<double> dry, proc;
  bool blockStart(const FrameState&, const BlockContext&, int channelCount) { return arm && channelCount > 0; }
  void captureFrame(const double* d, const double* p, int channelCount) {
    for (int c = 0; c < channelCount; ++c) {
      dry.push_back(d[c]);
      proc.push_back(p[c]);
    }
  }
  void blockEnd(bool, int) {}
  void contextChanged() {}
};

// Whole blocks through the frame (vector path, in-place buffers, capture on and off,
// mono blocks in between) against the reference path called frame by frame.
TEST(FastPath, BlocksMatchTheReferencePathFrameByFrame) {
  auto frame = std::make_unique<FrameState>();
  resetFrame(*frame, 48000.0);
  activateFrame(*frame, true);
  auto ref = test::preparedEngine(48000.0);
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> blockLen(0, 300);
  RecordingCapture capture;
  std::vector<double> refDry, refProc;

  for (int block = 0; block < 60; ++block) {
    const EngineParams p = randomParams(rng);
    const double values[kNumParams] = {p.driveDb, p.warmth * 100.0, p.bite * 100.0, p.color * 100.0,
                                       p.bassProtect * 100.0, p.mix * 100.0, p.outputLevelDb,
                                       p.autoComp, p.active, p.quality};
    const int n = blockLen(rng);
    // A mono block puts the channels out of step until the next reset (block 30).
    const int channels = (block == 20 || block == 50) ? 1 : 2;
    capture.arm = block % 4 != 0;
    frame->deltaHeld = p.deltaTarget == 1.0;
    if (block == 30) {
      resetFrame(*frame, 48000.0, capture);
      ref->prepare(48000.0);
    }
    snapshotParams(ref->params, values, p.deltaTarget == 1.0);

    auto left = test::noise(static_cast<std::size_t>(n), 100u + static_cast<unsigned>(block));
    auto right = test::noise(static_cast<std::size_t>(n), 200u + static_cast<unsigned>(block));
    std::vector<double> expectL(n), expectR(n);
    {
      DenormalGuard guard;
      for (int i = 0; i < n; ++i) {
        const double in[2] = {left[i], right[i]};
        double out[2], d[2], pr[2];
        ref->processSample(in, out, channels, d, pr);
        expectL[i] = out[0];
        expectR[i] = out[1];
        if (capture.arm) {
          for (int c = 0; c < channels; ++c) {
            refDry.push_back(d[c]);
            refProc.push_back(pr[c]);
          }
        }
      }
    }
    double* io[2] = {left.data(), right.data()};  // in place, as many hosts do
    BlockContext ctx;
    ctx.paramValues = values;
    ctx.sampleRate = 48000.0;
    ctx.connectedOutputs = channels;
    ctx.inputs = io;
    ctx.outputs = io;
    ctx.nFrames = n;
    processBlock(*frame, ctx, capture);
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(sameBits(left[i], expectL[i])) << "block " << block << " frame " << i;
      if (channels == 2) {
        ASSERT_TRUE(sameBits(right[i], expectR[i])) << "block " << block << " frame " << i;
      }
    }
  }
  ASSERT_EQ(capture.dry.size(), refDry.size());
  for (std::size_t i = 0; i < refDry.size(); ++i) {
    ASSERT_TRUE(sameBits(capture.dry[i], refDry[i])) << i;
    ASSERT_TRUE(sameBits(capture.proc[i], refProc[i])) << i;
  }
  expectSameState(frame->engine, *ref);
}

}  // namespace
}  // namespace tovik
