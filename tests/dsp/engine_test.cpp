/*
 * Checks the saturator engine sample by sample on interleaved stereo noise or sines at 48 kHz,
 * against what its settings must give exactly or within a tolerance. Most tests set `params`
 * targets and some also preset `smoothed` to the same values, so that a smoother's glide does not
 * blur the comparison. The common reference is the input delayed by 24 frames, which is 48
 * interleaved samples. The Delta tests rely on `out = proc - dry * deltaMix`, checked directly in
 * the last test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace tovik {
namespace {

using test::noise;
using test::preparedEngine;
using test::runStereo;

TEST(SaturatorEngine, NeutralSettingsDelayTheInputBy24FramesExactly) {
  auto e = preparedEngine();
  const auto in = noise(2 * 2000, 1);
  const auto out = runStereo(*e, in);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t frame = i / 2;
    // The delay line starts cleared, so the first 24 frames are exact zeros; after that, output
    // sample i is input sample i - 48.
    const double expected = frame < 24 ? 0.0 : in[i - 48];
    ASSERT_EQ(out[i], expected) << "sample " << i;
  }
}

TEST(SaturatorEngine, NeutralSettingsWithDeltaHeldGiveSilenceOnceTheRampEnds) {
  auto e = preparedEngine();
  e->params.deltaTarget = 1.0;
  const auto in = noise(2 * 1000, 2);
  const auto out = runStereo(*e, in);
  // Sample 480 is frame 240, the 241st frame, where `deltaMix` first reaches 1. With neutral
  // settings `proc` equals the aligned dry, so the difference is exactly zero from there on.
  for (std::size_t i = 2 * 240; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0) << "sample " << i;
}

TEST(SaturatorEngine, DeltaRampLandsExactlyOnTheTargetOnThe241stFrame) {
  auto e = preparedEngine();
  // At 48 kHz the ramp moves 1/240 per frame. The loops below show that 240 such steps stay short
  // of the target and the 241st frame lands on it exactly, both upward and back down.
  EXPECT_EQ(e->deltaStep, 1.0 / 240.0);
  const double in[2] = {0.0, 0.0};
  double out[2];
  for (double target : {1.0, 0.0}) {
    e->params.deltaTarget = target;
    for (int n = 1; n <= 240; ++n) {
      e->processSample(in, out, 2, nullptr, nullptr);
      ASSERT_NE(e->deltaMix, target) << "frame " << n;
    }
    e->processSample(in, out, 2, nullptr, nullptr);
    EXPECT_EQ(e->deltaMix, target);
  }
}

// Active off returns the aligned unity dry whatever the other controls do.
TEST(SaturatorEngine, ActiveOffReturnsTheAlignedDry) {
  EngineParams p;
  p.driveDb = 24.0;
  p.warmth = 1.0;
  p.bite = 0.7;
  p.color = -0.6;
  p.bassProtect = 0.5;
  p.mix = 0.8;
  p.outputLevelDb = 9.0;
  p.quality = 1.0;
  p.active = 0.0;
  for (double delta : {0.0, 1.0}) {
    auto e = preparedEngine();
    e->params = p;
    e->params.deltaTarget = delta;
    const auto in = noise(2 * 40000, 3);
    const auto out = runStereo(*e, in);
    // The first 30000 frames (625 ms) are skipped so that every smoothed control has settled. With
    // Delta held, the dry is subtracted from itself, so silence is expected.
    for (std::size_t i = 2 * 30000; i < out.size(); ++i) {
      const double expected = delta == 0.0 ? in[i - 48] : 0.0;
      ASSERT_NEAR(out[i], expected, 1e-7) << "delta " << delta << " sample " << i;
    }
  }
}

TEST(SaturatorEngine, AutoCompensationGivesUnityWetForEveryDrive) {
  for (double drive : {0.0, 6.0, 13.5, 24.0}) {
    auto e = preparedEngine();
    e->params.driveDb = drive;
    e->params.autoComp = 1.0;
    // Presetting the smoother removes the 20 ms glide, so the comparison can start at frame 24
    // with a 1e-14 tolerance.
    e->smoothed[kSmDrive] = drive;  // start settled
    e->smoothed[kSmAuto] = 1.0;
    const auto in = noise(2 * 500, 4);
    const auto out = runStereo(*e, in);
    // The index starts at 48 samples, skipping the 24 frames of delay.
    for (std::size_t i = 48; i < out.size(); ++i) {
      ASSERT_NEAR(out[i], in[i - 48], 1e-14) << "drive " << drive << " sample " << i;
    }
  }
}

TEST(SaturatorEngine, MixZeroGivesTheAlignedDryAtTheOutputLevel) {
  auto e = preparedEngine();
  e->params.mix = 0.0;
  e->params.outputLevelDb = -6.0;
  e->params.driveDb = 18.0;
  e->params.warmth = 1.0;
  e->smoothed[kSmMix] = 0.0;
  e->smoothed[kSmOutput] = -6.0;
  e->smoothed[kSmDrive] = 18.0;
  e->smoothed[kSmWarmth] = 1.0;
  // -6 dB gives a factor of about 0.501. Drive and Warmth are pushed high to show that none of the
  // wet path leaks in at Mix 0.
  const double gain = std::pow(10.0, -6.0 / 20.0);
  const auto in = noise(2 * 500, 5);
  const auto out = runStereo(*e, in);
  for (std::size_t i = 48; i < out.size(); ++i) ASSERT_NEAR(out[i], in[i - 48] * gain, 1e-15);
}

// Switching Quality crossfades to a High path that kept running: after the 20 ms
// glide the output matches an engine that ran High all along, with no delay change.
TEST(SaturatorEngine, QualitySwitchCrossfadesToACurrentPathWithoutDelayChange) {
  EngineParams p;
  p.driveDb = 12.0;
  p.warmth = 0.9;
  p.bite = 0.5;
  auto standardFirst = preparedEngine();
  auto highAllAlong = preparedEngine();
  for (auto* e : {standardFirst.get(), highAllAlong.get()}) {
    e->params = p;
    e->smoothed[kSmDrive] = p.driveDb;
    e->smoothed[kSmWarmth] = p.warmth;
    e->smoothed[kSmBite] = p.bite;
  }
  highAllAlong->params.quality = 1.0;
  highAllAlong->smoothed[kSmQuality] = 1.0;

  std::vector<double> in(2 * 30000);
  for (std::size_t i = 0; i < in.size(); i += 2) {
    // Two sines (220 Hz at 0.7 and 331 Hz at 0.5) keep the left channel's step from one frame to
    // the next small and steady, so a click at the switch stands out.
    in[i] = 0.7 * std::sin(static_cast<double>(i / 2) * 2.0 * M_PI * 220.0 / 48000.0);
    in[i + 1] = 0.5 * std::sin(static_cast<double>(i / 2) * 2.0 * M_PI * 331.0 / 48000.0);
  }
  DenormalGuard guard;
  double previous = 0.0, largestJump = 0.0, steadyJump = 0.0;
  for (std::size_t i = 0; i < in.size(); i += 2) {
    const std::size_t frame = i / 2;
    if (frame == 10000) standardFirst->params.quality = 1.0;
    double a[2], b[2];
    standardFirst->processSample(&in[i], a, 2, nullptr, nullptr);
    highAllAlong->processSample(&in[i], b, 2, nullptr, nullptr);
    const double jump = std::fabs(a[0] - previous);
    previous = a[0];
    if (frame > 100 && frame < 10000) steadyJump = std::max(steadyJump, jump);
    if (frame >= 10000 && frame < 11000) largestJump = std::max(largestJump, jump);
    // 960 frames are 20 ms at 48 kHz, one time constant, so the Quality smoother has covered 1 -
    // e^-1 (about 63 %) of its step.
    if (frame == 10000 + 960) {
      EXPECT_NEAR(standardFirst->smoothed[kSmQuality], 1.0 - std::exp(-1.0), 1e-3);
    }
    // Once the crossfade has fully decayed, the output must agree with the engine that ran High
    // all along to 1e-9, with no offset in delay.
    if (frame > 25000) {
      ASSERT_NEAR(a[0], b[0], 1e-9) << "frame " << frame;
      ASSERT_NEAR(a[1], b[1], 1e-9) << "frame " << frame;
    }
  }
  // The switch may raise the largest frame-to-frame jump by at most 5 % over the steady state.
  EXPECT_LE(largestJump, steadyJump * 1.05);
}

TEST(SaturatorEngine, ZeroChannelsStillAdvanceSmoothersAndDelta) {
  auto e = preparedEngine();
  e->params.driveDb = 24.0;
  e->params.deltaTarget = 1.0;
  double out[2] = {7.0, 7.0};
  for (int n = 0; n < 960; ++n) e->processSample(nullptr, out, 0, nullptr, nullptr);
  // With zero channels nothing is written, so the sentinel values 7.0 remain.
  EXPECT_EQ(out[0], 7.0);
  EXPECT_EQ(out[1], 7.0);
  // 960 frames is well past the 241 frames the Delta ramp needs.
  EXPECT_EQ(e->deltaMix, 1.0);
  // 20 ms time constant: 63 % of the step after 960 frames at 48 kHz.
  EXPECT_NEAR(e->smoothed[kSmDrive], 24.0 * (1.0 - std::exp(-1.0)), 1e-3);
}

TEST(SaturatorEngine, ResetRestoresSmoothersAndClearsSignalState) {
  auto e = preparedEngine();
  e->params.driveDb = 20.0;
  e->params.mix = 0.3;
  e->params.warmth = 1.0;
  e->params.deltaTarget = 1.0;
  runStereo(*e, noise(2 * 3000, 6));
  e->reset();
  EXPECT_EQ(e->deltaMix, 0.0);
  EXPECT_EQ(e->params.deltaTarget, 0.0);
  EXPECT_EQ(e->params.driveDb, 20.0);  // targets other than DELTA stay
  // These are the neutral values in internal units: Mix 100 % becomes 1 (index 5) and Active on
  // becomes 1 (index 8).
  const double expected[10] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(e->smoothed[k], expected[k]) << k;
  for (const ChannelState& ch : e->channelStates) {
    EXPECT_EQ(ch.delayPos, 0);
    EXPECT_EQ(ch.lowState, 0.0);
    EXPECT_EQ(ch.dcOut, 0.0);
    for (double v : ch.dryDelay) EXPECT_EQ(v, 0.0);
  }
}

TEST(SaturatorEngine, ExtraOutputsCarryAlignedDryAndProcessedBeforeDelta) {
  auto e = preparedEngine();
  e->params.deltaTarget = 1.0;
  e->params.driveDb = 6.0;
  e->params.warmth = 0.5;
  const auto in = noise(2 * 600, 7);
  DenormalGuard guard;
  for (std::size_t i = 0; i < in.size(); i += 2) {
    double out[2], dry[2], proc[2];
    e->processSample(&in[i], out, 2, dry, proc);
    for (int c = 0; c < 2; ++c) {
      // The extra dry output is the unity input delayed by 24 frames, zero before that.
      EXPECT_EQ(dry[c], i >= 48 ? in[i - 48 + c] : 0.0);
      EXPECT_EQ(out[c], proc[c] - dry[c] * e->deltaMix);
    }
  }
}

}  // namespace
}  // namespace tovik
