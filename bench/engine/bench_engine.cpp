// Engine cost per stereo frame against a floor made of only the math-library calls the
// engine's arithmetic needs per stereo frame with Quality High (20 tanh, 20 hypot, 3 pow).
// The ratios BM_EngineStereo / BM_LibmFloorStereo and BM_EngineStereoStandard /
// BM_EngineStereo are the figures of merit: absolute times are noisy on shared machines,
// ratios much less so. BM_EngineStereoOnPath/<path>/<quality> runs the same on each
// instruction set's path (0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512F; quality 1 High, 0 Standard);
// the two above use the path a new engine chooses. BM_HighCatchUpStereo is the worst case of bringing
// both channels' idle High paths up to date. BM_NonFiniteCheckStereo is the per-block cost
// of the check that clears a channel a non-finite sample reached.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/channel_heal.h"
#include "dsp/processing_frame.h"
#include "dsp/vector_path_choice.h"

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

std::vector<double> noise(std::size_t n, unsigned seed, double lo, double hi) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<double> v(n);
  for (double& x : v) x = d(rng);
  return v;
}

void setCounters(benchmark::State& state, double frames) {
  state.counters["ns_per_frame"] =
      benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] = benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsRate);
}

// Drive 12 dB, Warmth 60 %, Bite 40 %, Color 30, Bass Protect 50 %, Mix 100 %,
// Output 0 dB, Auto off, Active on, and the given Quality.
struct EngineRun {
  std::unique_ptr<tovik::FrameState> frame = std::make_unique<tovik::FrameState>();
  double params[tovik::kNumParams] = {12.0, 60.0, 40.0, 30.0, 50.0, 100.0, 0.0, 0.0, 1.0, 0.0};
  std::vector<double> left = noise(kBlock * 16, 1, -0.5, 0.5);
  std::vector<double> right = noise(kBlock * 16, 2, -0.5, 0.5);
  std::vector<double> outL = std::vector<double>(kBlock), outR = std::vector<double>(kBlock);
  std::size_t offset = 0;

  explicit EngineRun(double quality, tovik::VectorPath path = tovik::chosenVectorPath()) {
    params[tovik::kQuality] = quality;
    frame->engine.useVectorPath(path);
    tovik::resetFrame(*frame, kSampleRate, params);
    tovik::activateFrame(*frame, true);
  }
  void block() {
    const double* ins[2] = {left.data() + offset, right.data() + offset};
    double* outs[2] = {outL.data(), outR.data()};
    tovik::BlockContext ctx;
    ctx.paramValues = params;
    ctx.sampleRate = kSampleRate;
    ctx.connectedOutputs = 2;
    ctx.inputs = ins;
    ctx.outputs = outs;
    ctx.nFrames = kBlock;
    tovik::processBlock(*frame, ctx);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
    offset = (offset + kBlock) % left.size();
  }
};

void runEngine(benchmark::State& state, double quality,
               tovik::VectorPath path = tovik::chosenVectorPath()) {
  EngineRun run(quality, path);
  double frames = 0.0;
  for (auto _ : state) {
    run.block();
    frames += kBlock;
  }
  setCounters(state, frames);
}

void BM_EngineStereo(benchmark::State& state) { runEngine(state, 1.0); }
BENCHMARK(BM_EngineStereo)->MinTime(1.0);

// Quality Standard from the reset on: the smoothed Quality is exactly 0 from the first frame.
void BM_EngineStereoStandard(benchmark::State& state) { runEngine(state, 0.0); }
BENCHMARK(BM_EngineStereoStandard)->MinTime(1.0);

void BM_EngineStereoOnPath(benchmark::State& state) {
  const auto path = static_cast<tovik::VectorPath>(state.range(0));
  if (static_cast<int>(path) > static_cast<int>(tovik::supportedVectorPath())) {
    state.SkipWithError("this CPU cannot run the path");
    return;
  }
  runEngine(state, static_cast<double>(state.range(1)), path);
}
BENCHMARK(BM_EngineStereoOnPath)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->MinTime(1.0);

// One catch-up of both channels' High paths after they stood still for 25 frames or more:
// all 193 residual slots recomputed, the most an idle stretch can leave to do.
void BM_HighCatchUpStereo(benchmark::State& state) {
  EngineRun run(0.0);
  run.block();
  tovik::SaturatorEngine& engine = run.frame->engine;
  tovik::DenormalGuard guard;
  for (auto _ : state) {
    for (tovik::ChannelState& ch : engine.channelStates) ch.highReplay.lag = tovik::HighReplay::kMaxLag;
    engine.catchUpHighPaths();
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_catch_up"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HighCatchUpStereo)->MinTime(1.0);

// The check after every block for a channel state that a NaN or an infinity reached (both
// channels of a running engine, nothing to clear): set ns_per_check against BM_EngineStereo's
// ns_per_frame times the block length.
void BM_NonFiniteCheckStereo(benchmark::State& state) {
  EngineRun run(1.0);
  run.block();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tovik::healChannels(run.frame->engine, 2));
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_check"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NonFiniteCheckStereo)->MinTime(1.0);

void BM_LibmFloorStereo(benchmark::State& state) {
  const auto u = noise(kBlock * 20, 3, -2.0, 2.0);    // oversampled curve inputs
  const auto s = noise(kBlock * 20, 4, -1.2, 1.2);    // Warmth stage outputs
  const auto e = noise(kBlock * 3, 5, -0.7, 0.7);     // gain exponents
  double sink = 0.0;
  double frames = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) {
      const double* ui = &u[static_cast<std::size_t>(i) * 20];
      const double* si = &s[static_cast<std::size_t>(i) * 20];
      double acc = 0.0;
      for (int k = 0; k < 20; ++k) acc += std::tanh(ui[k] + 0.18);
      for (int k = 0; k < 20; ++k) acc += std::hypot(1.0, si[k]);
      for (int k = 0; k < 3; ++k) acc += std::pow(10.0, e[static_cast<std::size_t>(i) * 3 + k]);
      sink += acc;
    }
    benchmark::DoNotOptimize(sink);
    frames += kBlock;
  }
  setCounters(state, frames);
}
BENCHMARK(BM_LibmFloorStereo)->MinTime(1.0);

}  // namespace
