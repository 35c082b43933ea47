/*
 * Drives processBlock on a FrameState that preparedFrame has reset at 48 kHz and activated.
 * Buffers builds host-style input and output pointer arrays and fills every output with a
 * sentinel, so a channel the block never writes can be told apart. With neutral parameters each
 * processed channel is its input delayed by 24 frames, and several tests compare outputs exactly
 * against that. Other tests read the frame's published state after a block: the parameter
 * snapshot, smoothing, the DELTA ramp, the input peak and the floating-point mode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include <xmmintrin.h>

#include "engine_fixture.h"

namespace tovik {
namespace {

// Parameter values at their defaults (neutral engine except Mix 100 % and Active on).
struct Params {
  // Indices follow the snapshot test's mapping: drive, warmth, bite, color, bass protect, mix,
  // output level, auto comp, active, quality.
  double v[kNumParams] = {0, 0, 0, 0, 0, 100, 0, 0, 1, 0};
};

// Host-style channel buffers with sentinels, so untouched channels can be checked.
struct Buffers {
  static constexpr double kSentinel = 12345.0;
  std::vector<std::vector<double>> in, out;
  std::vector<const double*> inPtrs;
  std::vector<double*> outPtrs;

  Buffers(int channels, int frames, unsigned seed) {
    for (int c = 0; c < channels; ++c) {
      in.push_back(test::noise(static_cast<std::size_t>(frames), seed + static_cast<unsigned>(c)));
      out.emplace_back(static_cast<std::size_t>(frames), kSentinel);
    }
    // inPtrs[c] and outPtrs[c] point into in[c] and out[c]; a test may null an entry to prove that
    // channel is never read.
    for (int c = 0; c < channels; ++c) {
      inPtrs.push_back(in[c].data());
      outPtrs.push_back(out[c].data());
    }
  }
  // The context holds raw pointers into this object and into p.v, so both must outlive
  // processBlock; the 48 kHz rate matches preparedFrame's reset.
  BlockContext context(const Params& p, int connected, int frames) const {
    BlockContext ctx;
    ctx.paramValues = p.v;
    ctx.sampleRate = 48000.0;
    ctx.connectedOutputs = connected;
    ctx.inputs = inPtrs.data();
    ctx.outputs = outPtrs.data();
    ctx.nFrames = frames;
    return ctx;
  }
};

std::unique_ptr<FrameState> preparedFrame(const Params& p = Params{}) {
  auto f = std::make_unique<FrameState>();
  resetFrame(*f, 48000.0, p.v);
  activateFrame(*f, true);
  return f;
}

// For connected = 3, processed = 2: channels 0 and 1 give 24 zeros and then in[c][i − 24], while
// channel 2 keeps the sentinel and its null input pointer is never read.
TEST(ProcessingFrame, ProcessesAtMostTwoChannelsAndLeavesTheRestAlone) {
  for (int connected : {1, 2, 3}) {
    auto frame = preparedFrame();
    Buffers b(3, 256, 10);
    b.inPtrs[2] = nullptr;  // a third channel must never be read
    Params p;
    processBlock(*frame, b.context(p, connected, 256));
    const int processed = std::min(connected, 2);
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < 256; ++i) {
        const double expected = c >= processed ? Buffers::kSentinel : (i < 24 ? 0.0 : b.in[c][i - 24]);
        ASSERT_EQ(b.out[c][i], expected) << "connected " << connected << " ch " << c << " i " << i;
      }
    }
  }
}

// The frame was reset at 48 kHz, so 960 frames are 20 ms; the expected 24 × (1 − e^−1) ≈ 15.17 dB
// is what a one-pole smoother reaches after one time constant.
TEST(ProcessingFrame, NoConnectedOutputReadsNothingButAdvancesSmoothing) {
  auto frame = preparedFrame();
  Params p;
  p.v[kDrive] = 24.0;
  BlockContext ctx;
  ctx.paramValues = p.v;
  ctx.nFrames = 960;
  processBlock(*frame, ctx);  // null buffers: touching them would crash
  EXPECT_NEAR(frame->engine.smoothed[kSmDrive], 24.0 * (1.0 - std::exp(-1.0)), 1e-3);
  EXPECT_EQ(frame->inputPeak.load(), 0.0);
}

// Zero frames still take the snapshot: percentages are scaled by 0.01, dB values and switches pass
// unchanged, and deltaTarget follows deltaHeld.
TEST(ProcessingFrame, SnapshotScalesPercentagesAndFollowsDelta) {
  auto frame = preparedFrame();
  Params p;
  const double values[kNumParams] = {12.0, 60.0, 40.0, -30.0, 50.0, 75.0, -3.0, 1.0, 1.0, 1.0};
  std::copy(values, values + kNumParams, p.v);
  frame->deltaHeld = true;
  Buffers b(2, 0, 1);
  processBlock(*frame, b.context(p, 2, 0));
  const EngineParams& e = frame->engine.params;
  EXPECT_EQ(e.driveDb, 12.0);
  EXPECT_EQ(e.warmth, 60.0 * 0.01);
  EXPECT_EQ(e.bite, 40.0 * 0.01);
  EXPECT_EQ(e.color, -30.0 * 0.01);
  EXPECT_EQ(e.bassProtect, 50.0 * 0.01);
  EXPECT_EQ(e.mix, 75.0 * 0.01);
  EXPECT_EQ(e.outputLevelDb, -3.0);
  EXPECT_EQ(e.autoComp, 1.0);
  EXPECT_EQ(e.active, 1.0);
  EXPECT_EQ(e.quality, 1.0);
  EXPECT_EQ(e.deltaTarget, 1.0);
}

// The delay line carries across blocks: the offline block's first 24 frames are the warm block's
// last ones, so i = 0 reads warm.in[0][456], where 456 = 480 − 24.
TEST(ProcessingFrame, OfflineRenderNeverAuditionsTheDifference) {
  auto frame = preparedFrame();
  Params p;
  Buffers warm(2, 480, 20);
  frame->deltaHeld = true;
  processBlock(*frame, warm.context(p, 2, 480));  // realtime: the ramp runs to 1
  ASSERT_EQ(frame->engine.deltaMix, 1.0);

  frame->deltaHeld = true;
  Buffers b(2, 480, 21);
  BlockContext ctx = b.context(p, 2, 480);
  ctx.offline = true;
  processBlock(*frame, ctx);
  EXPECT_FALSE(frame->deltaHeld.load());
  EXPECT_EQ(frame->engine.deltaMix, 0.0);
  for (int i = 0; i < 480; ++i) {
    const double expected = i < 24 ? warm.in[0][456 + i] : b.in[0][i - 24];
    ASSERT_EQ(b.out[0][i], expected) << i;
  }
}

// The peak takes the magnitude, so −1 gives 1. 480 silent frames at 48 kHz are 10 ms, and 10 / 250
// gives the factor exp(−0.04); ten such blocks compound to exp(−0.4).
TEST(ProcessingFrame, InputPeakReleasesWithA250msTimeConstant) {
  auto frame = preparedFrame();
  Params p;
  Buffers loud(1, 480, 0);
  std::fill(loud.in[0].begin(), loud.in[0].end(), 0.0);
  loud.in[0][100] = -1.0;
  loud.in[0][101] = NAN;  // never enters the peak
  processBlock(*frame, loud.context(p, 1, 480));
  EXPECT_EQ(frame->inputPeak.load(), 1.0);

  Buffers silent(1, 480, 0);
  std::fill(silent.in[0].begin(), silent.in[0].end(), 0.0);
  processBlock(*frame, silent.context(p, 1, 480));
  EXPECT_EQ(frame->inputPeak.load(), std::exp(-0.04));
  for (int n = 1; n < 10; ++n) processBlock(*frame, silent.context(p, 1, 480));
  EXPECT_NEAR(frame->inputPeak.load(), std::exp(-0.4), 1e-15);
}

// Decaying from 0.95 over 64 frames would leave about 0.95 · e^(−64/12000) ≈ 0.945, so reading
// 0.25 shows that the reset restarted the detector.
TEST(ProcessingFrame, ResetKeepsThePublishedPeakButRestartsTheDetector) {
  auto frame = preparedFrame();
  Params p;
  Buffers loud(2, 64, 0);
  loud.in[1][5] = 0.95;
  processBlock(*frame, loud.context(p, 2, 64));
  EXPECT_EQ(frame->inputPeak.load(), 0.95);

  frame->deltaHeld = true;
  resetFrame(*frame, 48000.0, p.v);
  EXPECT_EQ(frame->inputPeak.load(), 0.95);
  EXPECT_FALSE(frame->deltaHeld.load());

  Buffers quiet(2, 64, 3);
  for (auto& ch : quiet.in) std::fill(ch.begin(), ch.end(), 0.0);
  quiet.in[0][7] = -0.25;
  processBlock(*frame, quiet.context(p, 2, 64));
  EXPECT_EQ(frame->inputPeak.load(), 0.25);
}

// A capture step that checks the floating-point mode inside the block and can throw.
struct ProbeCapture {
  bool throwInBlock = false;
  unsigned seenCsr = 0;
  // Records the control register while the block runs, so the mode can be checked after
  // processBlock returns.
  bool blockStart(const FrameState&, const BlockContext&, int) {
    seenCsr = _mm_getcsr();
    return true;
  }
  // A throw here leaves processBlock from inside the block, so the test can check that the
  // register is restored on that exit as well.
  void captureFrame(const double*, const double*, int) {
    if (throwInBlock) throw std::runtime_error("probe");
  }
  void blockEnd(bool, int) {}
  void contextChanged() {}
};

TEST(ProcessingFrame, FlushToZeroIsSetForTheBlockAndRestoredOnEveryExit) {
  auto frame = preparedFrame();
  Params p;
  // The masked bits must be clear beforehand, or finding them set inside the block would prove
  // nothing.
  const unsigned before = _mm_getcsr();
  ASSERT_EQ(before & 0x8040u, 0u);
  for (bool throwing : {false, true}) {
    Buffers b(2, 32, 0);
    ProbeCapture probe;
    probe.throwInBlock = throwing;
    if (throwing) {
      EXPECT_THROW(processBlock(*frame, b.context(p, 2, 32), probe), std::runtime_error);
    } else {
      processBlock(*frame, b.context(p, 2, 32), probe);
    }
    EXPECT_EQ(probe.seenCsr & 0x8040u, 0x8040u);
    EXPECT_EQ(_mm_getcsr(), before);
  }
}

// Uses a fresh frame with no reset, so activateFrame alone must set the flag and release DELTA.
TEST(ProcessingFrame, ActivationHookRecordsStateAndReleasesDelta) {
  auto frame = std::make_unique<FrameState>();
  frame->deltaHeld = true;
  activateFrame(*frame, true);
  EXPECT_TRUE(frame->processingActivated);
  EXPECT_FALSE(frame->deltaHeld.load());
  activateFrame(*frame, false);
  EXPECT_FALSE(frame->processingActivated);
}

}  // namespace
}  // namespace tovik
