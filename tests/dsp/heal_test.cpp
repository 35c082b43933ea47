// One non-finite input sample must not poison a channel beyond the block it arrives in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/channel_heal.h"
#include "engine_fixture.h"

namespace tovik {
namespace {

constexpr int kBlock = 128;
constexpr int kBlocks = 10;
constexpr int kPoisonBlock = 3;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Setting {
  const char* name;
  double v[kNumParams];
  bool neutral;
};

const Setting kSettings[] = {
    {"neutral", {0, 0, 0, 0, 0, 100, 0, 0, 1, 0}, true},
    {"hot High", {24, 100, 100, 100, 100, 100, 12, 0, 1, 1}, false},
    {"hot Standard", {24, 60, 40, -100, 50, 70, 0, 1, 1, 0}, false},  // High path stands still
};

// Runs kBlocks blocks of `channels` channels of noise; channel 0 of block kPoisonBlock holds
// `poison` at `at` when `poisoned`. Returns the outputs per channel.
std::vector<std::vector<double>> run(const Setting& s, int channels, bool poisoned, double poison,
                                     int at) {
  auto frame = std::make_unique<FrameState>();
  resetFrame(*frame, 48000.0, s.v);
  activateFrame(*frame, true);
  std::vector<std::vector<double>> in, out;
  for (int c = 0; c < channels; ++c) {
    in.push_back(test::noise(kBlock * kBlocks, 7u + static_cast<unsigned>(c)));
    out.emplace_back(kBlock * kBlocks, 0.0);
  }
  if (poisoned) in[0][kPoisonBlock * kBlock + at] = poison;
  for (int b = 0; b < kBlocks; ++b) {
    const double* ins[2] = {};
    double* outs[2] = {};
    for (int c = 0; c < channels; ++c) {
      ins[c] = in[c].data() + b * kBlock;
      outs[c] = out[c].data() + b * kBlock;
    }
    BlockContext ctx;
    ctx.paramValues = s.v;
    ctx.sampleRate = 48000.0;
    ctx.connectedOutputs = channels;
    ctx.inputs = ins;
    ctx.outputs = outs;
    ctx.nFrames = kBlock;
    processBlock(*frame, ctx);
  }
  out.push_back(in[0]);  // the poisoned input, for the neutral check
  return out;
}

TEST(NonFiniteInput, ChannelRecoversAfterTheBlockAndTheOtherKeepsItsExactOutput) {
  const double poisons[] = {NAN, kInf, -kInf, -1e308, 1e308};
  for (const Setting& s : kSettings) {
    for (int channels : {1, 2}) {
      const auto clean = run(s, channels, false, 0.0, 0);
      for (double poison : poisons) {
        for (int at : {0, 77, kBlock - 1}) {
          const std::string where = std::string(s.name) + ", " + std::to_string(channels) +
                                    " ch, poison " + std::to_string(poison) + " at " + std::to_string(at);
          const auto out = run(s, channels, true, poison, at);
          // Up to the poison the output is the clean one; from the next block on it is finite.
          for (int i = 0; i < kPoisonBlock * kBlock + at; ++i)
            ASSERT_EQ(out[0][i], clean[0][i]) << where << ", frame " << i;
          for (int i = (kPoisonBlock + 1) * kBlock; i < kBlocks * kBlock; ++i)
            ASSERT_TRUE(std::isfinite(out[0][i])) << where << ", frame " << i;
          if (channels == 2) {
            for (int i = 0; i < kBlocks * kBlock; ++i)
              ASSERT_EQ(out[1][i], clean[1][i]) << where << ": channel 1, frame " << i;
          }
          // Neutral settings pass the input through 24 frames late; after an infinity or a NaN
          // the next block starts from silence, as after a reset.
          if (s.neutral && !std::isfinite(poison)) {
            const std::vector<double>& in = out[channels];
            for (int i = (kPoisonBlock + 1) * kBlock, k = 0; i < kBlocks * kBlock; ++i, ++k)
              ASSERT_EQ(out[0][i], k < kLatencySamples ? 0.0 : in[i - kLatencySamples]) << where << ", frame " << i;
          }
        }
      }
    }
  }
}

TEST(NonFiniteInput, ClearingAChannelMatchesAResetOfIt) {
  // A poisoned channel cleared in place continues exactly as a channel reset at that point.
  auto engine = test::preparedEngine();
  auto fresh = test::preparedEngine();
  engine->params.warmth = fresh->params.warmth = 0.7;
  engine->params.bite = fresh->params.bite = 0.5;
  engine->params.driveDb = fresh->params.driveDb = 18.0;
  engine->params.quality = fresh->params.quality = 1.0;
  DenormalGuard guard;
  const auto x = test::noise(700, 3);
  double out = 0.0, expected = 0.0;
  for (int i = 0; i < 333; ++i) engine->processSampleFast(&x[i], &out, 1, nullptr, nullptr);
  const double nan = NAN;
  engine->processSampleFast(&nan, &out, 1, nullptr, nullptr);
  ASSERT_FALSE(channelStateFinite(engine->channelStates[0]));
  EXPECT_EQ(healChannels(*engine, 1), 1u);
  EXPECT_TRUE(channelStateFinite(engine->channelStates[0]));
  EXPECT_EQ(healChannels(*engine, 1), 0u);
  // Smoothers are shared by the channels and stay; bring the fresh engine's to the same place.
  std::copy(std::begin(engine->smoothed), std::end(engine->smoothed), std::begin(fresh->smoothed));
  for (int i = 334; i < 700; ++i) {
    engine->processSampleFast(&x[i], &out, 1, nullptr, nullptr);
    fresh->processSampleFast(&x[i], &expected, 1, nullptr, nullptr);
    ASSERT_EQ(out, expected) << "frame " << i;
  }
}

}  // namespace
}  // namespace tovik
