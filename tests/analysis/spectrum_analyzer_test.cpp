/*
 * Checks the spectrum analyser that drains records from the diagnostics ring into a 4096-frame
 * history and turns it into smoothed input and output levels in dB per bin. A RingFeeder writes
 * records directly, so each test controls the signal, sample rate, channels, generation and
 * control word, while a movable clock drives the timeout and the smoothing. analyze returns
 * whether it consumed records or recomputed, and ready, unavailable, overrange and spectraChanged
 * report its state. The checks compare the transform against a direct DFT and levels against a
 * definition computed per signal. They also cover the conditions that clear or restart the
 * history.
 */
#include "analysis/spectrum_analyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "ring_feeder.h"

namespace tovik {
namespace {

using test::binSine;
using test::RingFeeder;

constexpr double kHalfDb = -6.020599913279624;   // 20 log10(0.5)
constexpr double kHalfPowerDb = -3.010299956639812;  // 10 log10(0.5)

// Compares the in-place 4096-point transform against a directly summed DFT at a spread of bins,
// including DC, the midpoint and the last bin.
TEST(Fft, MatchesDirectTransform) {
  auto a = std::make_unique<SpectrumAnalyzer>();
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<std::complex<double>> x(kFftSize);
  for (int n = 0; n < kFftSize; ++n) {
    x[n] = {dist(rng), dist(rng)};
    a->fftBuffer[n] = {x[n].real(), x[n].imag()};
  }
  fft4096(a->fftBuffer, a->bitReverse, a->twiddles);
  for (int b : {0, 1, 2, 100, 1023, 2048, 3001, 4095}) {
    std::complex<double> sum = 0.0;
    for (int n = 0; n < kFftSize; ++n) {
      // Reducing b * n modulo the size keeps the angle within one turn, which keeps cos and sin
      // accurate for large products.
      const double angle = -2.0 * std::numbers::pi * static_cast<double>((std::int64_t{b} * n) % kFftSize) / kFftSize;
      sum += x[n] * std::complex<double>(std::cos(angle), std::sin(angle));
    }
    EXPECT_NEAR(a->fftBuffer[b].re, sum.real(), 1e-9) << "bin " << b;
    EXPECT_NEAR(a->fftBuffer[b].im, sum.imag(), 1e-9) << "bin " << b;
  }
}

class AnalyzerTest : public ::testing::Test {
 protected:
  void SetUp() override { ring->controlWord.store(3); }  // armed

  // Feeds n frames of in = inAmp sine on bin 100 (per channel), out = outScale * in.
  void feedSine(int n, double inLeft, double inRight, double outScale = 1.0) {
    // The frame index keeps running across calls, so consecutive blocks continue the same sine
    // phase.
    feeder.block(n, [&](std::uint64_t i, double* in, double* out) {
      in[0] = binSine(inLeft, 100, i);
      in[1] = binSine(inRight, 100, i);
      out[0] = outScale * in[0];
      out[1] = outScale * in[1];
    });
  }
  bool analyze(bool difference = false) { return analyzer->analyze(*ring, now, difference); }

  std::unique_ptr<DiagnosticsRing> ring = std::make_unique<DiagnosticsRing>();
  std::unique_ptr<SpectrumAnalyzer> analyzer = std::make_unique<SpectrumAnalyzer>();
  RingFeeder feeder{*ring};
  // Start time for the clock passed to analyze; tests move it forward to trigger smoothing steps
  // or the half-second timeout.
  double now = 100.0;
};

TEST_F(AnalyzerTest, BinCentredSineReadsItsPeakAmplitude) {
  // Output is half of the input, so the output peak reads 20 log10(0.5), about -6.02 dB.
  feedSine(4096, 1.0, 1.0, 0.5);
  ASSERT_TRUE(analyze());
  EXPECT_TRUE(analyzer->ready);
  EXPECT_FALSE(analyzer->unavailable);
  EXPECT_FALSE(analyzer->overrange);
  EXPECT_EQ(analyzer->spectraComputed, 1u);
  EXPECT_NEAR(analyzer->inputDb[100], 0.0, 1e-9);
  // The window spreads a bin-centred tone into its two neighbours at half amplitude, as these
  // expected values show.
  EXPECT_NEAR(analyzer->inputDb[99], kHalfDb, 1e-9);
  EXPECT_NEAR(analyzer->inputDb[101], kHalfDb, 1e-9);
  EXPECT_NEAR(analyzer->outputDb[100], kHalfDb, 1e-9);
  // Bins away from the tone read exactly the floor, not just close to it.
  for (int b : {0, 50, 98, 102, 500, 2048}) EXPECT_EQ(analyzer->inputDb[b], kFloorDb) << b;
}

TEST_F(AnalyzerTest, PowerIsAveragedOverChannels) {
  // Only the left channel carries the tone: power (1 + 0) / 2 gives 10 log10(0.5), about -3.01 dB.
  feedSine(4096, 1.0, 0.0);
  ASSERT_TRUE(analyze());
  EXPECT_NEAR(analyzer->inputDb[100], kHalfPowerDb, 1e-9);
  EXPECT_NEAR(analyzer->outputDb[100], kHalfPowerDb, 1e-9);
}

TEST_F(AnalyzerTest, LevelsAboveCeilingAreCappedAndFlagged) {
  struct Case {
    double amplitude;
    double expectedDb;
    bool overrange;
  };
  // Amplitude 4 would read 20 log10(4), about 12.04 dB; it is capped at the ceiling and flagged,
  // while 0.001 reads -60 dB unflagged.
  for (const Case& c : {Case{4.0, kCeilingDb, true}, Case{1.0, 0.0, false},
                        Case{0.001, -60.0, false}}) {
    SCOPED_TRACE(c.amplitude);
    // A new generation restarts the history, so each case is a fresh first spectrum rather than
    // being smoothed with the one before.
    feeder.generation += 1;  // each case its own context
    feedSine(4096, c.amplitude, c.amplitude);
    ASSERT_TRUE(analyze());
    EXPECT_NEAR(analyzer->inputDb[100], c.expectedDb, 1e-9);
    EXPECT_EQ(analyzer->overrange, c.overrange);
  }
}

TEST_F(AnalyzerTest, SilenceIsReadyAtTheFloor) {
  // 4095 silent frames are one short of a full history, so analyze consumes them but has no
  // spectrum yet.
  feeder.block(4095, [](std::uint64_t, double*, double*) {});
  EXPECT_TRUE(analyze());  // new records, not yet a spectrum
  EXPECT_FALSE(analyzer->ready);
  // No new records and no view change: analyze reports no work.
  EXPECT_FALSE(analyze());  // nothing new
  feeder.block(1, [](std::uint64_t, double*, double*) {});
  ASSERT_TRUE(analyze());
  EXPECT_TRUE(analyzer->ready);
  for (int b = 0; b < kSpectrumBins; ++b) {
    ASSERT_EQ(analyzer->inputDb[b], kFloorDb);
    ASSERT_EQ(analyzer->outputDb[b], kFloorDb);
  }
}

TEST_F(AnalyzerTest, DifferenceOfEqualSignalsIsSilent) {
  feedSine(4096, 1.0, 1.0, 1.0);
  ASSERT_TRUE(analyze(true));
  EXPECT_NEAR(analyzer->inputDb[100], 0.0, 1e-9);
  for (int b = 0; b < kSpectrumBins; ++b) ASSERT_EQ(analyzer->outputDb[b], kFloorDb) << b;
}

// The levels by their definition, one transform per channel and pass: the magnitude, its
// logarithm and the power 10^L per bin, averaged over the channels, first spectrum (h = 1).
std::vector<double> DefinitionDb(const std::vector<std::vector<double>>& channelSignals,
                                 SpectrumAnalyzer& tables) {
  std::vector<double> acc(kSpectrumBins, 0.0);
  for (const std::vector<double>& x : channelSignals) {
    double v = 1.0;
    // The peak magnitude, never below 1, scales the signal into range before the transform;
    // log10(v) adds it back to the level.
    for (double s : x) v = std::max(v, std::fabs(s));
    auto buffer = std::make_unique<Complex[]>(kFftSize);
    for (int k = 0; k < kFftSize; ++k) buffer[k] = {x[k] / v * tables.window[k], 0.0};
    fft4096(*reinterpret_cast<Complex(*)[kFftSize]>(buffer.get()), tables.bitReverse, tables.twiddles);
    for (int b = 0; b < kSpectrumBins; ++b) {
      const double m = std::hypot(buffer[b].re, buffer[b].im);
      // The DC and last bins are scaled by 1/2048 and all others by 1/1024, so a bin-centred sine
      // of amplitude 1 gives m * s = 1, which is 0 dB.
      const double s = (b == 0 || b == kSpectrumBins - 1) ? 1.0 / 2048.0 : 1.0 / 1024.0;
      // L is log10 of the power (twice the log of the amplitude); a zero magnitude maps to -240,
      // far below the floor.
      const double L = m * s > 0.0 ? 2.0 * (std::log10(m * s) + std::log10(v)) : -240.0;
      // Power is capped at 10^24 and averaged over the channels given, so a mono signal is its own
      // average.
      acc[b] += std::pow(10.0, std::min(L, 24.0)) / static_cast<double>(channelSignals.size());
    }
  }
  std::vector<double> db(kSpectrumBins);
  for (int b = 0; b < kSpectrumBins; ++b)
    db[b] = std::clamp(10.0 * std::log10(std::max(acc[b], 1e-24)), kFloorDb, kCeilingDb);
  return db;
}

// Channels and passes share transforms; each level must still be its own signal's, to rounding.
TEST_F(AnalyzerTest, SharedTransformsGiveEachSignalItsOwnLevels) {
  struct Case {
    int channels;
    bool difference;
  };
  for (const Case c : {Case{1, false}, Case{1, true}, Case{2, false}, Case{2, true}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channel(s), difference " << c.difference);
    auto r = std::make_unique<DiagnosticsRing>();
    r->controlWord.store(3);
    RingFeeder f{*r};
    f.channels = c.channels;
    auto a = std::make_unique<SpectrumAnalyzer>();
    // Every signal different: noise and a tone per channel, above full scale on the right
    // output (a peak v > 1), and an output that is not a copy of the input.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> noise(-0.2, 0.2);
    std::vector<std::vector<double>> in(2, std::vector<double>(kFftSize)), out = in;
    f.block(kFftSize, [&](std::uint64_t i, double* x, double* y) {
      const auto k = static_cast<std::size_t>(i);
      x[0] = binSine(0.7, 40, i) + noise(rng);
      x[1] = binSine(0.3, 700, i) + noise(rng);
      y[0] = std::tanh(2.0 * x[0]) + binSine(0.01, 1500, i);
      // The right output reaches up to 3 * (0.3 + 0.2) + 0.5 = 2.0, so its peak v exceeds 1 and
      // the rescaling path is exercised.
      y[1] = 3.0 * x[1] + binSine(0.5, 2000, i);
      for (int ch = 0; ch < 2; ++ch) {
        in[ch][k] = x[ch];
        out[ch][k] = c.difference ? y[ch] - x[ch] : y[ch];
      }
    });
    ASSERT_TRUE(a->analyze(*r, 1.0, c.difference));
    ASSERT_TRUE(a->ready);
    // For mono only the left signals are compared; the feeder writes zero in the right slots.
    in.resize(std::size_t(c.channels));
    out.resize(std::size_t(c.channels));
    const std::vector<double> inDb = DefinitionDb(in, *a), outDb = DefinitionDb(out, *a);
    for (int b = 0; b < kSpectrumBins; ++b) {
      ASSERT_NEAR(a->inputDb[b], inDb[b], 1e-8) << "input bin " << b;
      ASSERT_NEAR(a->outputDb[b], outDb[b], 1e-8) << "output bin " << b;
    }
  }
}

TEST_F(AnalyzerTest, SaysWhetherTheLevelsChanged) {
  feeder.block(4096, [](std::uint64_t, double*, double*) {});
  ASSERT_TRUE(analyze());
  // First pass after silence: the levels are still the floor, which the outputs already held.
  EXPECT_FALSE(analyzer->spectraChanged);  // the floor, as the blank outputs were (ready tells)
  now += 0.04;
  feeder.block(1600, [](std::uint64_t, double*, double*) {});
  ASSERT_TRUE(analyze());
  EXPECT_FALSE(analyzer->spectraChanged) << "silence after silence shows the same picture";
  now += 0.04;
  feedSine(1600, 0.5, 0.5);
  ASSERT_TRUE(analyze());
  EXPECT_TRUE(analyzer->spectraChanged);
}

TEST_F(AnalyzerTest, NonFiniteSampleMakesAnalysisUnavailableUntilHistoryRefills) {
  feedSine(4096, 1.0, 1.0);
  ASSERT_TRUE(analyze());
  ASSERT_TRUE(analyzer->ready);

  // One NaN on the right output is enough to mark the history unavailable and blank the levels.
  feeder.block(1, [](std::uint64_t, double*, double* out) { out[1] = std::nan(""); });
  feedSine(100, 1.0, 1.0);
  EXPECT_TRUE(analyze());
  EXPECT_TRUE(analyzer->unavailable);
  EXPECT_FALSE(analyzer->ready);
  EXPECT_EQ(analyzer->inputDb[100], kFloorDb);

  // 100 + 3995 = 4095 clean frames since the NaN, still one short of a full history.
  feedSine(4096 - 101, 1.0, 1.0);
  analyze();
  EXPECT_TRUE(analyzer->unavailable);
  // The 4096th clean frame completes the history, clearing unavailable and restoring 0 dB at the
  // tone.
  feedSine(1, 1.0, 1.0);
  ASSERT_TRUE(analyze());
  EXPECT_TRUE(analyzer->ready);
  EXPECT_FALSE(analyzer->unavailable);
  EXPECT_NEAR(analyzer->inputDb[100], 0.0, 1e-9);
}

TEST_F(AnalyzerTest, InvalidSampleRateIsUnavailable) {
  // Zero, negative, NaN and infinite rates all make the records unusable.
  for (double rate : {0.0, -48000.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(rate);
    feeder.sampleRate = rate;
    feedSine(10, 1.0, 1.0);
    analyze();
    EXPECT_TRUE(analyzer->unavailable);
    EXPECT_FALSE(analyzer->ready);
  }
}

TEST_F(AnalyzerTest, ContextChangeRestartsTheHistory) {
  struct Case {
    const char* name;
    void (*change)(RingFeeder&);
  };
  const Case cases[] = {
      {"generation", [](RingFeeder& f) { ++f.generation; }},
      {"sample rate", [](RingFeeder& f) { f.sampleRate = 44100.0; }},
      {"channels", [](RingFeeder& f) { f.channels = 1; }},
      {"index gap", [](RingFeeder& f) { f.skip(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case resets the feeder to 48 kHz stereo under a fresh generation, so the change under
    // test is the only difference from a full history.
    feeder.generation += 1;
    feeder.sampleRate = 48000.0;
    feeder.channels = 2;
    feedSine(4096, 1.0, 1.0);
    ASSERT_TRUE(analyze());
    ASSERT_TRUE(analyzer->ready);

    c.change(feeder);
    feedSine(10, 1.0, 1.0);
    EXPECT_TRUE(analyze());
    EXPECT_FALSE(analyzer->ready);
    // Only the 10 frames after the change are kept, and the analyser takes on the new rate and
    // channel count.
    EXPECT_EQ(analyzer->filled, 10u);
    EXPECT_EQ(analyzer->sampleRate, feeder.sampleRate);
    EXPECT_EQ(analyzer->channels, static_cast<std::uint32_t>(feeder.channels));
  }
}

TEST_F(AnalyzerTest, NoNewPublishedCountForHalfASecondClears) {
  feedSine(4096, 1.0, 1.0);
  ASSERT_TRUE(analyze());
  const double audioTime = now;

  now = audioTime + 0.49;
  // 0.49 s without a newer published count is under the timeout: nothing is done and the last
  // spectrum stays ready.
  EXPECT_FALSE(analyze());
  EXPECT_TRUE(analyzer->ready);

  now = audioTime + 0.5;
  // At exactly 0.5 s the levels clear, and analyze reports it as work done.
  EXPECT_TRUE(analyze());
  EXPECT_FALSE(analyzer->ready);
  EXPECT_EQ(analyzer->inputDb[100], kFloorDb);
  now += 1.0;
  EXPECT_TRUE(analyze());
  EXPECT_FALSE(analyzer->ready);

  // Audio resumes in the same context: ready again once the history refilled.
  feedSine(4096, 1.0, 1.0);
  EXPECT_TRUE(analyze());
  EXPECT_TRUE(analyzer->ready);
}

TEST_F(AnalyzerTest, FramesProcessedWithoutRecordsClear) {
  feedSine(4096, 1.0, 1.0);
  ASSERT_TRUE(analyze());
  // The published count moves 480 past the last record, so the history no longer joins up and is
  // emptied.
  feeder.skip(480);  // e.g. an offline block
  EXPECT_TRUE(analyze());
  EXPECT_FALSE(analyzer->ready);
  EXPECT_EQ(analyzer->filled, 0u);
}

TEST_F(AnalyzerTest, DisarmedCaptureClearsAndIgnoresDisarmedRecords) {
  ring->controlWord.store(4);
  feedSine(4096, 1.0, 1.0);  // records carry word 4: bit 0 clear
  EXPECT_TRUE(analyze());
  EXPECT_FALSE(analyzer->ready);
  EXPECT_EQ(analyzer->filled, 0u);
  // Records with an unarmed word are read past, so the read index still reaches the write index
  // while nothing enters the history.
  EXPECT_EQ(ring->readIndex.load(), 4096u);  // consumed nonetheless
}

TEST_F(AnalyzerTest, SmoothingFollowsA120msTimeConstant) {
  feedSine(4096, 1.0, 1.0);
  ASSERT_TRUE(analyze());
  feedSine(4096, 0.5, 0.5);
  now += 1.0 / 30.0;
  ASSERT_TRUE(analyze());
  // One step of the 120 ms smoother after 1/30 s: h is about 0.243 and the power moves from 1
  // toward 0.25, giving about -0.87 dB.
  const double h = 1.0 - std::exp(-(1.0 / 30.0) / 0.12);
  const double expected = 10.0 * std::log10(1.0 + (0.25 - 1.0) * h);
  EXPECT_NEAR(analyzer->inputDb[100], expected, 1e-9);
  EXPECT_EQ(analyzer->spectraComputed, 2u);
}

TEST_F(AnalyzerTest, ChangingTheViewRecomputesAtOnceWithFreshSmoothing) {
  feedSine(4096, 1.0, 1.0, 0.25);
  ASSERT_TRUE(analyze(false));
  // The output is a quarter of the input, about -12.04 dB.
  EXPECT_NEAR(analyzer->outputDb[100], 20.0 * std::log10(0.25), 1e-9);
  EXPECT_FALSE(analyze(false));

  now += 1.0 / 30.0;
  ASSERT_TRUE(analyze(true));  // no new records, new view
  // The difference is -0.75 times the input, about -2.50 dB; it is shown at once with no smoothing
  // toward the previous view's value.
  EXPECT_NEAR(analyzer->outputDb[100], 20.0 * std::log10(0.75), 1e-9);  // h = 1
  EXPECT_NEAR(analyzer->inputDb[100], 0.0, 1e-9);
  EXPECT_FALSE(analyze(true));
}

TEST_F(AnalyzerTest, ClearBlanksOutputsButKeepsTheContext) {
  feedSine(4096, 1.0, 1.0);
  ASSERT_TRUE(analyze());
  analyzer->clear();
  EXPECT_FALSE(analyzer->ready);
  EXPECT_EQ(analyzer->inputDb[100], kFloorDb);
  // Clearing blanks the levels but keeps the count of computed spectra and the current context.
  EXPECT_EQ(analyzer->spectraComputed, 1u);
  // The next records continue the context: no restart, just a refill.
  feedSine(4095, 1.0, 1.0);
  EXPECT_TRUE(analyze());
  EXPECT_FALSE(analyzer->ready);
  feedSine(1, 1.0, 1.0);
  EXPECT_TRUE(analyze());
  EXPECT_TRUE(analyzer->ready);
}

}  // namespace
}  // namespace tovik
