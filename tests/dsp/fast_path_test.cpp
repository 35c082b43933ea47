// The fast path must agree with the reference path bit for bit, in every situation the
// frame can produce: automation, mono and silent blocks, channel-count changes, resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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

// NaN payloads may differ: which operand's NaN an operation passes on is not pinned down.
bool sameOrBothNan(double a, double b) { return sameBits(a, b) || (std::isnan(a) && std::isnan(b)); }

template <std::size_t N>
bool sameValues(const double (&x)[N], const double (&y)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (!sameOrBothNan(x[i], y[i])) return false;
  }
  return true;
}

// Compares every bit of signal state, once High paths that stood still have caught up.
void expectSameState(SaturatorEngine& a, SaturatorEngine& b) {
  a.catchUpHighPaths();
  b.catchUpHighPaths();
  for (int c = 0; c < 2; ++c) {
    const ChannelState& x = a.channelStates[c];
    const ChannelState& y = b.channelStates[c];
    EXPECT_TRUE(sameValues(x.standard.upHistory, y.standard.upHistory)) << "channel " << c;
    EXPECT_TRUE(sameValues(x.standard.residualHistory, y.standard.residualHistory)) << "channel " << c;
    EXPECT_TRUE(sameValues(x.high.upHistory, y.high.upHistory)) << "channel " << c;
    EXPECT_TRUE(sameValues(x.high.residualHistory, y.high.residualHistory)) << "channel " << c;
    EXPECT_TRUE(sameValues(x.linearDelay, y.linearDelay)) << "channel " << c;
    EXPECT_EQ(x.standard.position, y.standard.position);
    EXPECT_EQ(x.high.position, y.high.position);
    EXPECT_EQ(x.delayPos, y.delayPos);
    EXPECT_TRUE(sameOrBothNan(x.dcIn, y.dcIn)) << "channel " << c;
    EXPECT_TRUE(sameOrBothNan(x.dcOut, y.dcOut)) << "channel " << c;
    EXPECT_TRUE(sameOrBothNan(x.lowState, y.lowState)) << "channel " << c;
  }
  EXPECT_TRUE(sameValues(a.smoothed, b.smoothed));
  EXPECT_TRUE(sameBits(a.deltaMix, b.deltaMix));
}

// Every test below runs on each instruction set's path (the ones this CPU lacks are skipped).
class FastPath : public ::testing::TestWithParam<VectorPath> {
 protected:
  void SetUp() override {
    if (static_cast<int>(GetParam()) > static_cast<int>(supportedVectorPath())) {
      GTEST_SKIP() << "this CPU cannot run the path";
    }
  }
  std::unique_ptr<SaturatorEngine> fastEngine(double sampleRate = 48000.0) const {
    auto e = test::preparedEngine(sampleRate);
    e->useVectorPath(GetParam());
    return e;
  }
};

std::string pathName(const ::testing::TestParamInfo<VectorPath>& info) {
  const char* const names[] = {"Scalar", "Sse2", "Avx2", "Avx512"};
  return names[static_cast<int>(info.param)];
}
INSTANTIATE_TEST_SUITE_P(EveryPath, FastPath,
                         ::testing::Values(VectorPath::kScalar, VectorPath::kSse2, VectorPath::kAvx2,
                                           VectorPath::kAvx512),
                         pathName);

TEST_P(FastPath, RunsThePathItWasGiven) {
  auto e = fastEngine();
  EXPECT_EQ(e->vectorPath(), GetParam());
  auto copy = std::make_unique<SaturatorEngine>(*e);
  EXPECT_EQ(copy->vectorPath(), GetParam());
  e->prepare(44100.0);
  EXPECT_EQ(e->vectorPath(), GetParam());
  EXPECT_EQ(test::preparedEngine()->vectorPath(), supportedVectorPath());  // the widest by default
}

// The engine is built with products and sums rounded separately: a build that fused
// a * b + c into one rounding (an FMA) would give -2^-60 here instead of 0, and the
// paths would no longer agree with each other or with the other system's build.
TEST_P(FastPath, ProductsAndSumsRoundSeparately) {
  volatile double a = 1.0 + 0x1p-30;
  volatile double b = 1.0 - 0x1p-30;
  EXPECT_EQ(shaperKernels(GetParam()).multiplyAdd(a, b, -1.0), 0.0);
}

// The path's kernels against the scalar formulas, value by value: the curve on values of
// every magnitude and the special ones, the interpolator on random histories.
TEST_P(FastPath, KernelsGiveTheScalarBits) {
  const ShaperKernels& k = shaperKernels(GetParam());
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-40, 10);
  const double specials[] = {0.0, -0.0, NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e-310};
  for (int round = 0; round < 2000; ++round) {
    alignas(64) double u[24], r[24];
    for (int i = 0; i < 24; ++i) {
      u[i] = (round % 4 == 0 && i % 5 == 0) ? specials[(round / 4 + i) % 8]
                                            : std::ldexp(mantissa(rng), exponent(rng));
    }
    // Warmth and Bite per value, now and then at their ends.
    alignas(64) double w[24], b[24];
    for (int i = 0; i < 24; ++i) {
      w[i] = (round + i) % 7 == 0 ? 0.0 : std::fabs(mantissa(rng));
      b[i] = (round + i) % 5 == 0 ? 1.0 : std::fabs(mantissa(rng));
    }
    const int count = 20 + round % 5;  // 20..24 values, in arrays of 24
    k.curve(u, count, w, b, kTanhOffset, r);
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(sameOrBothNan(r[i], curveResidual(u[i], w[i], b[i], kTanhOffset))) << "u " << u[i];
    }

    // Both interpolators on a line of random feeds (a special value now and then), every
    // frame lane against the scalar sum.
    alignas(64) double gain[HighShaper::kLength];
    alignas(64) double line[24 + kFrameLanes], sums[8 * kFrameLanes];
    for (double& g : gain) g = mantissa(rng);
    for (int m = 0; m < 24 + kFrameLanes; ++m) {
      line[m] = round % 9 == 0 && m == 3 ? specials[round % 8]
                : round % 11 == 0 && m == 30 ? -0.0
                                             : std::ldexp(mantissa(rng), exponent(rng));
    }
    for (int factor : {2, 8}) {
      k.interpolateFrames(factor, gain, line, sums);
      for (int i = 0; i < kFrameLanes; ++i) {
        for (int p = 0; p < factor; ++p) {
          double sum = 0.0;
          for (int m = 0; p + factor * m < 24 * factor + 1; ++m) sum = sum + gain[p + factor * m] * line[24 + i - m];
          ASSERT_TRUE(sameOrBothNan(sums[p * kFrameLanes + i], sum)) << "factor " << factor << " lane " << i;
        }
      }
    }
  }
}

TEST_P(FastPath, MatchesTheReferencePathBitForBit) {
  auto ref = test::preparedEngine(44100.0);
  auto fast = fastEngine(44100.0);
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
TEST_P(FastPath, MatchesTheReferencePathOnNonFiniteInput) {
  auto ref = test::preparedEngine();
  auto fast = fastEngine();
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
    ASSERT_TRUE(sameOrBothNan(a[0], b[0])) << i;
    ASSERT_TRUE(sameOrBothNan(a[1], b[1])) << i;
  }
}

// The fast path lets the High path stand still while the Quality crossfade cannot let it
// change a bit, and replays it when it can. Segments of arbitrary length drive it through
// everything that starts, ends or spoils such a stretch: long Standard runs, Quality moved
// at arbitrary frames and back, a crossfade leftover that has decayed to almost nothing,
// silence and negative zeros, resets, mono and silent-channel frames that put the
// channels out of step, and non-finite or huge input.
TEST_P(FastPath, HighPathThatStoodStillCatchesUpBitForBit) {
  auto ref = test::preparedEngine();
  auto fast = fastEngine();
  std::mt19937_64 rng(2024);
  std::uniform_int_distribution<int> kindPick(0, 8);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  DenormalGuard guard;
  int catchUps = 0, fullReplays = 0;
  long skipped = 0;

  for (int segment = 0; segment < 90; ++segment) {
    EngineParams p = randomParams(rng);
    p.quality = 0.0;
    const int kind = segment < 2 ? 0 : kindPick(rng);
    int n = 1 + static_cast<int>(unit(rng) * 900.0);
    int count = 2;
    std::vector<int> toggles;  // frames at which Quality flips
    auto in = test::noise(2 * 6000, 1000u + static_cast<unsigned>(segment), 1.5);
    switch (kind) {
      case 0:  // a long Standard stretch
        n = 3000 + static_cast<int>(unit(rng) * 3000.0);
        break;
      case 1:  // High from an arbitrary frame on, or back
      case 2:
        p.quality = kind == 1 ? 0.0 : 1.0;
        toggles.push_back(static_cast<int>(unit(rng) * n));
        break;
      case 3:  // Quality flipped several times inside one stretch
        for (int t = 0; t < 4; ++t) toggles.push_back(static_cast<int>(unit(rng) * n));
        std::sort(toggles.begin(), toggles.end());
        break;
      case 4: {  // a reset first
        const double rates[] = {44100.0, 48000.0, 96000.0};
        const double rate = rates[static_cast<int>(unit(rng) * 3.0)];
        ref->prepare(rate);
        fast->prepare(rate);
        break;
      }
      case 5:  // mono or no channel: the channels fall out of step until a reset
        count = unit(rng) < 0.7 ? 1 : 0;
        break;
      case 6:  // non-finite and huge samples here and there
        for (int k = 0; k < 6; ++k) {
          const double specials[] = {NAN, INFINITY, -INFINITY, 1e300, -4e4, 1e6};
          in[static_cast<std::size_t>(unit(rng) * 2 * n)] = specials[k];
        }
        break;
      case 7:  // silence, partly negative zeros, with the curve either neutral or not
        for (int i = 0; i < 2 * n; ++i) in[i] = i % 3 == 0 ? -0.0 : 0.0;
        if (unit(rng) < 0.5) p.warmth = p.bite = 0.0;
        break;
      case 8:  // back on Standard long after a High stretch: only a tiny leftover of the
               // crossfade remains (the smoother stalls there under flush-to-zero)
        ref->smoothed[kSmQuality] = fast->smoothed[kSmQuality] = unit(rng) < 0.5 ? 1e-300 : 1e-25;
        break;
    }
    ref->params = p;
    fast->params = p;
    const bool extras = segment % 3 == 0;
    std::size_t nextToggle = 0;
    for (int i = 0; i < n; ++i) {
      while (nextToggle < toggles.size() && toggles[nextToggle] == i) {
        ref->params.quality = fast->params.quality = 1.0 - ref->params.quality;
        ++nextToggle;
      }
      const int lagBefore = fast->channelStates[0].highReplay.lag;
      double outA[2] = {0, 0}, outB[2] = {0, 0}, dryA[2] = {0, 0}, dryB[2] = {0, 0},
             procA[2] = {0, 0}, procB[2] = {0, 0};
      ref->processSample(&in[2 * i], outA, count, extras ? dryA : nullptr, extras ? procA : nullptr);
      fast->processSampleFast(&in[2 * i], outB, count, extras ? dryB : nullptr, extras ? procB : nullptr);
      for (int c = 0; c < 2; ++c) {
        ASSERT_TRUE(sameOrBothNan(outA[c], outB[c]))
            << "segment " << segment << " kind " << kind << " frame " << i << " ch " << c;
        ASSERT_TRUE(sameOrBothNan(dryA[c], dryB[c]));
        ASSERT_TRUE(sameOrBothNan(procA[c], procB[c]));
      }
      const int lagAfter = fast->channelStates[0].highReplay.lag;
      if (lagAfter > 0) ++skipped;
      if (lagBefore > 0 && lagAfter == 0) {
        ++catchUps;
        if (lagBefore == HighReplay::kMaxLag) ++fullReplays;
      }
    }
    // A copy catches up, so that the run itself goes on undisturbed.
    auto caughtUp = std::make_unique<SaturatorEngine>(*fast);
    expectSameState(*ref, *caughtUp);
  }
  // The stretches above must really have been skipped and replayed, or this proves nothing.
  EXPECT_GT(skipped, 20000);
  EXPECT_GT(catchUps, 100);
  EXPECT_GT(fullReplays, 10);
}

// A Standard residual of -0.0 (a negative decimator sum flushed to zero) takes the sign of
// the crossfade's product, even at Quality 0: -0 stays -0 only if rHigh is negative.
// Such a frame must run the High path. The sign reaches the DC blocker's state.
TEST_P(FastPath, NegativeZeroStandardResidualStillConsultsTheHighPath) {
  for (double highSign : {1.0, -1.0}) {
    auto ref = test::preparedEngine();
    auto fast = fastEngine();
    for (SaturatorEngine* e : {ref.get(), fast.get()}) {
      e->params.warmth = 0.5;
      for (ChannelState& ch : e->channelStates) {
        // The last two decimator taps meet -3.5e-308 and +2.5e-308: their sum is a
        // negative subnormal, flushed to -0, and no later tap adds anything.
        const double* k = ch.standard.kernel;
        ch.standard.setResidual(2, -3.5e-308 / k[47]);
        ch.standard.setResidual(1, 2.5e-308 / k[48]);
        ch.high.setResidual(97, highSign);  // the centre tap: rHigh = highSign * 0.125
      }
    }
    DenormalGuard guard;
    {
      StandardShaper probe = fast->channelStates[0].standard;
      const double rStd = probe.step(0.0, 0.5, 0.0);
      ASSERT_EQ(rStd, 0.0);
      ASSERT_TRUE(std::signbit(rStd)) << "the fixture no longer yields -0.0";
    }
    const double in[2] = {0.0, 0.0};
    for (int count : {1, 2}) {  // the per-channel and the vector path
      auto r = std::make_unique<SaturatorEngine>(*ref);
      auto f = std::make_unique<SaturatorEngine>(*fast);
      double a[2], b[2];
      r->processSample(in, a, count, nullptr, nullptr);
      f->processSampleFast(in, b, count, nullptr, nullptr);
      EXPECT_EQ(std::signbit(r->channelStates[0].dcIn), highSign < 0.0);
      expectSameState(*r, *f);
    }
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
TEST_P(FastPath, BlocksMatchTheReferencePathFrameByFrame) {
  auto frame = std::make_unique<FrameState>();
  frame->engine.useVectorPath(GetParam());
  resetFrame(*frame, 48000.0, test::kNeutralValues);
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
      // Both start at this block's settings.
      resetFrame(*frame, 48000.0, values, capture);
      EngineParams start;
      snapshotParams(start, values, false);
      ref->prepare(48000.0, start);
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
