/*
 * Checks the capture step that copies each processed frame into the diagnostics ring, driven
 * through a CaptureRig that runs the engine block by block, and checks what the spectrum analyser
 * does with what arrives. A control word bumps with each arming rewrite and is stamped on every
 * record, and the generation rises when a block's context changes. The tests cover record contents
 * and alignment, the blocks that publish a frame count without capturing, and generation raises.
 * They also cover overflow, where dropped records still use up their sample indices and reach the
 * analyser as gaps that restart its history.
 */
#include "analysis/ring_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "analysis/spectrum_analyzer.h"
#include "capture_rig.h"
#include "ring_feeder.h"

namespace tovik {
namespace {

using test::CaptureRig;

TEST(ControlWord, EveryArmingChangeGivesANewWord) {
  // In these values the bits above bit 0 count rewrites and bit 0 holds the armed flag: from 7
  // (count 3, armed), a rewrite that stays armed gives count 4 and word 4 * 2 + 1 = 9, and
  // disarming from 3 gives 2 * 2 + 0 = 4.
  EXPECT_EQ(nextControlWord(0, true), 3u);
  EXPECT_EQ(nextControlWord(3, false), 4u);
  EXPECT_EQ(nextControlWord(4, true), 7u);
  EXPECT_EQ(nextControlWord(7, true), 9u);  // a rewrite without a change still differs
  EXPECT_EQ(nextControlWord(nextControlWord(7, false), true), 11u);  // disarm + re-arm: +4
}

TEST(RingCapture, RecordsHoldAlignedDryAndProcessedFrames) {
  CaptureRig rig;
  rig.arm(true);
  const std::uint64_t word = rig.ring->controlWord.load();
  rig.run(100);
  // Copied because the next run overwrites rig.in and rig.out with its own block, while records
  // from the first run still need its inputs.
  const std::vector<double> firstIn[2] = {rig.in[0], rig.in[1]};
  rig.run(100);

  EXPECT_EQ(rig.ring->publishedSampleCount.load(), 200u);
  const auto records = rig.drainAll();
  ASSERT_EQ(records.size(), 200u);
  const std::uint64_t generation = records[0].generation;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const DiagnosticsRecord& r = records[i];
    ASSERT_EQ(r.sampleIndex, i);
    ASSERT_EQ(r.generation, generation);
    ASSERT_EQ(r.controlWord, word);
    ASSERT_EQ(r.channels, 2);
    ASSERT_EQ(r.sampleRate, 48000.0);
    for (int c = 0; c < 2; ++c) {
      // Neutral settings: the output is the input of 24 frames earlier, and so is the
      // aligned dry.
      const double expectedDry = i < 24 ? 0.0 : (i - 24 < 100 ? firstIn[c][i - 24] : rig.in[c][i - 124]);
      // The dry value is the input from 24 frames earlier across both runs: at i = 130 it is the
      // second run's input at 130 - 124 = 6, and below 24 the delay line is still zero.
      ASSERT_EQ(r.input[c], expectedDry) << i;
      // Only the last run's output is still held in rig.out, so outputs are compared for the
      // second block alone, whose record i maps to rig.out[i - 100].
      if (i >= 100) {
        ASSERT_EQ(r.output[c], rig.out[c][i - 100]) << i;
      }
    }
  }
}

TEST(RingCapture, MonoRecordsHaveOneChannel) {
  CaptureRig rig;
  rig.connectedOutputs = 1;
  rig.arm(true);
  rig.run(64);
  const auto records = rig.drainAll();
  ASSERT_EQ(records.size(), 64u);
  for (const DiagnosticsRecord& r : records) {
    EXPECT_EQ(r.channels, 1);
    // A mono record leaves the unused right slots at zero, while the left channel still carries
    // signal.
    EXPECT_EQ(r.input[1], 0.0);
    EXPECT_EQ(r.output[1], 0.0);
  }
  EXPECT_NE(records.back().input[0], 0.0);
}

TEST(RingCapture, BlocksThatDoNotCaptureStillCountFrames) {
  struct Case {
    const char* name;
    void (*setUp)(CaptureRig&);
  };
  // Each case stops capture in a different way; the frame count must still advance by 480 + 100 =
  // 580 across both runs while no record is written.
  const Case cases[] = {
      {"disarmed", [](CaptureRig& r) { r.arm(false); }},
      {"not activated", [](CaptureRig& r) { activateFrame(*r.frame, false, r.capture); }},
      {"offline", [](CaptureRig& r) { r.offline = true; }},
      {"no output channel", [](CaptureRig& r) { r.connectedOutputs = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureRig rig;
    rig.arm(true);
    c.setUp(rig);
    rig.run(480);
    rig.run(100);
    EXPECT_EQ(rig.ring->writeIndex.load(), 0u);
    EXPECT_EQ(rig.ring->publishedSampleCount.load(), 580u);
    EXPECT_EQ(rig.ring->sampleCounter, 580u);
  }
}

TEST(RingCapture, ContextChangesRaiseTheGenerationOncePerBlock) {
  struct Case {
    const char* name;
    void (*change)(CaptureRig&);
    std::uint64_t raise;
  };
  // The third field is the expected rise in generation over the changed block; any mix of changes
  // in one block raises it once.
  const Case cases[] = {
      {"nothing", [](CaptureRig&) {}, 0},
      {"sample rate", [](CaptureRig& r) { r.sampleRate = 44100.0; }, 1},
      {"channel count", [](CaptureRig& r) { r.connectedOutputs = 1; }, 1},
      {"arming rewrite", [](CaptureRig& r) { r.arm(true); }, 1},
      {"capture state", [](CaptureRig& r) { r.offline = true; }, 1},
      {"all at once",
       [](CaptureRig& r) {
         r.sampleRate = 96000.0;
         r.connectedOutputs = 1;
         r.arm(false);
       },
       1},
      {"reset hook", [](CaptureRig& r) { resetFrame(*r.frame, r.sampleRate, r.params, r.capture); }, 2},
      {"activation hook", [](CaptureRig& r) { activateFrame(*r.frame, true, r.capture); }, 2},
  };
  for (const Case& c : cases) {
    // An empty block still notices the change and raises the generation, but it writes no record
    // and publishes no frames.
    for (int frames : {0, 32}) {
      SCOPED_TRACE(std::string(c.name) + (frames == 0 ? ", empty block" : ""));
      CaptureRig rig;
      rig.arm(true);
      rig.run(16);
      const std::uint64_t before = rig.ring->generation;
      const std::uint64_t written = rig.ring->writeIndex.load();
      const std::uint64_t count = rig.ring->publishedSampleCount.load();
      c.change(rig);
      rig.run(frames);
      EXPECT_EQ(rig.ring->generation - before, c.raise);
      if (frames == 0) {
        EXPECT_EQ(rig.ring->writeIndex.load(), written);
        EXPECT_EQ(rig.ring->publishedSampleCount.load(), count);
      }
      rig.run(8);
      EXPECT_EQ(rig.ring->generation - before, c.raise) << "a steady block raises nothing";
    }
  }

  // A NaN rate never equals the last one, so every such block raises it.
  CaptureRig rig;
  rig.sampleRate = std::numeric_limits<double>::quiet_NaN();
  rig.run(0);
  // The first empty block above already saw the NaN rate; each of the two that follow compares NaN
  // against NaN again, so each raises by one.
  const std::uint64_t before = rig.ring->generation;
  rig.run(0);
  rig.run(0);
  EXPECT_EQ(rig.ring->generation - before, 2u);
}

TEST(RingCapture, FullRingDropsRecordsButUsesUpTheirIndices) {
  CaptureRig rig;
  rig.arm(true);
  CaptureRig reference;  // same audio, never captured
  for (int block = 0; block < 40; ++block) {  // 19200 frames, never read
    rig.run(480);
    reference.run(480);
    ASSERT_EQ(rig.out[0], reference.out[0]) << "capture must not change the audio";
    ASSERT_EQ(rig.out[1], reference.out[1]);
  }
  // Nothing is read, so the write index stops at the ring's capacity while the published count
  // keeps running to 40 * 480 = 19200.
  EXPECT_EQ(rig.ring->writeIndex.load(), kRingCapacity);
  EXPECT_EQ(rig.ring->publishedSampleCount.load(), 19200u);

  auto records = rig.drainAll();
  ASSERT_EQ(records.size(), kRingCapacity);
  EXPECT_EQ(records.back().sampleIndex, kRingCapacity - 1);

  // Freed slots become writable at the next block; the dropped indices stay missing.
  rig.run(480);
  records = rig.drainAll();
  ASSERT_EQ(records.size(), 480u);
  // Indices 16384 to 19199 were used up by dropped frames, so the first record after the drain
  // carries 19200.
  EXPECT_EQ(records.front().sampleIndex, 19200u);
}

TEST(RingCapture, ExactlyFullRingDropsTheNextFrame) {
  CaptureRig rig;
  rig.arm(true);
  rig.runFrames(static_cast<int>(kRingCapacity), 512);
  rig.run(1);  // dropped: index 16384
  ASSERT_EQ(rig.drainAll().size(), kRingCapacity);
  rig.run(1);
  const auto records = rig.drainAll();
  ASSERT_EQ(records.size(), 1u);
  // Index 16384 went to the dropped frame, so the one captured after the drain is 16385.
  EXPECT_EQ(records[0].sampleIndex, kRingCapacity + 1);
}

// A dropped record shows up at the consumer as a gap, which restarts its history.
TEST(RingCapture, OverflowRestartsTheAnalysis) {
  CaptureRig rig;
  auto analyzer = std::make_unique<SpectrumAnalyzer>();
  rig.arm(true);
  rig.runFrames(20000);
  // The analyser drains one full ring of 16384 records, but 20000 frames were published, so the
  // count runs ahead of what it received.
  EXPECT_TRUE(analyzer->analyze(*rig.ring, 1.0, false));
  EXPECT_FALSE(analyzer->ready);  // frames were processed that it never received
  // 4800 new frames fit in the drained ring without a gap and exceed the 4096 frames the history
  // needs.
  rig.runFrames(4800);
  EXPECT_TRUE(analyzer->analyze(*rig.ring, 1.0, false));
  EXPECT_TRUE(analyzer->ready);
}

TEST(RingCapture, RecordsOfAnOlderWordAreDiscarded) {
  CaptureRig rig;
  auto analyzer = std::make_unique<SpectrumAnalyzer>();
  rig.arm(true);
  const std::uint64_t word = rig.ring->controlWord.load();
  rig.run(4096);
  rewriteControlWord(*rig.ring, false);
  rewriteControlWord(*rig.ring, true);
  // Disarming then re-arming adds 4 to the word, the same +4 the control-word test shows.
  EXPECT_EQ(rig.ring->controlWord.load(), word + 4);
  rig.run(100);
  EXPECT_TRUE(analyzer->analyze(*rig.ring, 1.0, false));
  EXPECT_EQ(analyzer->filled, 100u);
  EXPECT_FALSE(analyzer->ready);
  // All 4196 records are consumed, but the 4096 stamped with the old word are discarded, so only
  // 100 enter the history.
  EXPECT_EQ(rig.ring->readIndex.load(), 4196u);
}

// End to end through the engine: Drive 24 dB with Active off leaves the output equal to the
// aligned input, so the difference spectrum is empty while the input spectrum shows the sine.
TEST(RingCapture, DifferenceViewWithActiveOffIsSilent) {
  CaptureRig rig;
  rig.params[kDrive] = 24.0;
  rig.params[kActive] = 0.0;
  rig.signal = [](int, std::uint64_t n) { return test::binSine(1.0, 100, n); };
  rig.runFrames(48000);  // let Active's smoother settle, disarmed
  rig.arm(true);
  rig.runFrames(4096 + 480);

  auto analyzer = std::make_unique<SpectrumAnalyzer>();
  // In the difference view the output side is the processed signal minus the aligned dry, which is
  // zero here, while the input side still shows the bin-centred sine at full scale.
  ASSERT_TRUE(analyzer->analyze(*rig.ring, 1.0, true));
  ASSERT_TRUE(analyzer->ready);
  EXPECT_NEAR(analyzer->inputDb[100], 0.0, 1e-9);
  for (int b = 0; b < kSpectrumBins; ++b) ASSERT_EQ(analyzer->outputDb[b], kFloorDb) << b;

  // The same history in the output view shows the sine again.
  EXPECT_TRUE(analyzer->analyze(*rig.ring, 1.0, false));
  EXPECT_NEAR(analyzer->outputDb[100], 0.0, 1e-9);
}

}  // namespace
}  // namespace tovik
