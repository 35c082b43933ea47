// Main-thread cost of the spectrum analysis, and audio-thread cost of capture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "analysis/ring_capture.h"
#include "analysis/spectrum_analyzer.h"
#include "dsp/processing_frame.h"

namespace tovik {
namespace {

constexpr double kCallsPerSecond = 30.0;

// Producer stand-in: publishes `n` stereo noise records in the current context.
struct Feeder {
  DiagnosticsRing& ring;
  std::mt19937_64 rng{7};
  std::uniform_real_distribution<double> dist{-0.8, 0.8};
  std::uint64_t counter = 0;

  void feed(int n) {
    const std::uint64_t word = ring.controlWord.load();
    std::uint64_t w = ring.writeIndex.load();
    for (int i = 0; i < n; ++i, ++w, ++counter) {
      const double l = dist(rng), r = dist(rng);
      ring.records[w & kRingMask] = {{l, r}, {std::tanh(2.0 * l), std::tanh(2.0 * r)}, 48000.0,
                                     counter, 2, word, 2};
    }
    ring.writeIndex.store(w);
    ring.publishedSampleCount.store(counter);
  }
};

void reportShare(benchmark::State& state, double seconds, std::int64_t calls) {
  const double perCall = seconds / static_cast<double>(calls);
  state.counters["us_per_call"] = perCall * 1e6;
  state.counters["main_thread_pct_at_30Hz"] = perCall * kCallsPerSecond * 100.0;
}

// The steady state of an open editor: every call drains 1/30 s of new stereo records at
// 48 kHz and computes both spectra from the full history (four 4096-point transforms).
void BM_AnalyzeStereoNewSpectrum(benchmark::State& state) {
  auto ring = std::make_unique<DiagnosticsRing>();
  auto analyzer = std::make_unique<SpectrumAnalyzer>();
  ring->controlWord.store(3);
  Feeder feeder{*ring};
  double now = 1.0;
  feeder.feed(4096);
  analyzer->analyze(*ring, now, false);

  double total = 0.0;
  for (auto _ : state) {
    feeder.feed(1600);
    now += 1.0 / kCallsPerSecond;
    const auto t0 = std::chrono::steady_clock::now();
    const bool redraw = analyzer->analyze(*ring, now, false);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(redraw);
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (!analyzer->ready) state.SkipWithError("no spectrum computed");
  reportShare(state, total, state.iterations());
}
BENCHMARK(BM_AnalyzeStereoNewSpectrum)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Transforms only: no new records, the view flips each call so the spectra are recomputed.
void BM_AnalyzeStereoRecomputeOnly(benchmark::State& state) {
  auto ring = std::make_unique<DiagnosticsRing>();
  auto analyzer = std::make_unique<SpectrumAnalyzer>();
  ring->controlWord.store(3);
  Feeder feeder{*ring};
  feeder.feed(4096);
  analyzer->analyze(*ring, 1.0, false);
  bool difference = false;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    difference = !difference;
    benchmark::DoNotOptimize(analyzer->analyze(*ring, 1.0, difference));
  }
  reportShare(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              state.iterations());
}
BENCHMARK(BM_AnalyzeStereoRecomputeOnly)->Unit(benchmark::kMicrosecond);

// Audio thread: one 480-frame stereo block with capture armed against the same block
// with capture off; the difference is the capture's cost.
void BM_ProcessBlock(benchmark::State& state) {
  const bool armed = state.range(0) != 0;
  auto frame = std::make_unique<FrameState>();
  auto ring = std::make_unique<DiagnosticsRing>();
  RingCapture capture(*ring);
  const double params[kNumParams] = {12.0, 50.0, 30.0, 20.0, 40.0, 100.0, 0.0, 0.0, 1.0, 0.0};
  resetFrame(*frame, 48000.0, params, capture);
  activateFrame(*frame, true, capture);
  if (armed) rewriteControlWord(*ring, true);
  std::vector<double> l(480), r(480), outL(480), outR(480);
  for (int i = 0; i < 480; ++i) {
    l[i] = 0.5 * std::sin(0.03 * i);
    r[i] = 0.5 * std::cos(0.02 * i);
  }
  const double* ins[2] = {l.data(), r.data()};
  double* outs[2] = {outL.data(), outR.data()};
  BlockContext ctx;
  ctx.paramValues = params;
  ctx.connectedOutputs = 2;
  ctx.inputs = ins;
  ctx.outputs = outs;
  ctx.nFrames = 480;
  for (auto _ : state) {
    processBlock(*frame, ctx, capture);
    // Keep the ring from filling so every frame writes a record (the consumer's side).
    ring->readIndex.store(ring->writeIndex.load());
    benchmark::DoNotOptimize(outL.data());
  }
  state.counters["ns_per_frame"] = benchmark::Counter(
      480.0 * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProcessBlock)->Arg(0)->Arg(1)->ArgName("capture")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovik
