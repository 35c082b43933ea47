// The engine's math functions against the C library's, in ns per value: each scalar function
// on its own (BM_Ours<F> against BM_Libm<F>), and the curve (tanh and bite with the blend
// around them) on each vector path against the same curve made of the library's tanh and
// hypot, one value at a time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/math/coefficient_functions.h"
#include "dsp/math/curve_functions.h"
#include "dsp/oversampled_shaper.h"
#include "dsp/shaper_kernels.h"

namespace {

constexpr int kValues = 4096;

std::vector<double> uniform(unsigned seed, double lo, double hi) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<double> v(kValues);
  for (double& x : v) x = d(rng);
  return v;
}

void perValue(benchmark::State& state) {
  state.counters["ns_per_value"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kValues * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <double (*F)(double)>
void runFunction(benchmark::State& state, double lo, double hi) {
  const auto x = uniform(7, lo, hi);
  double sink = 0.0;
  for (auto _ : state) {
    for (double v : x) sink += F(v);
    benchmark::DoNotOptimize(sink);
  }
  perValue(state);
}

double oursTanh(double x) { return tovik::math::tanh(x); }
double libmTanh(double x) { return std::tanh(x); }
double oursBite(double x) { return tovik::math::bite(x); }
double libmBite(double x) { return x / std::hypot(1.0, x); }
double oursExp(double x) { return tovik::math::exp(x); }
double libmExp(double x) { return std::exp(x); }
double oursPow10(double x) { return tovik::math::pow10(x); }
double libmPow10(double x) { return std::pow(10.0, x); }
double oursSin(double x) { return tovik::math::sin(x); }
double libmSin(double x) { return std::sin(x); }
double oursCos(double x) { return tovik::math::cos(x); }
double libmCos(double x) { return std::cos(x); }

#define FUNCTION_BENCHMARK(name, f, lo, hi)                                  \
  void BM_##name(benchmark::State& state) { runFunction<f>(state, lo, hi); } \
  BENCHMARK(BM_##name);

// The ranges the engine uses: the curve's input and the Warmth stage's output, the
// coefficients' exponents, the gains in decades, the kernel design's angles.
FUNCTION_BENCHMARK(OursTanh, oursTanh, -2.0, 2.0)
FUNCTION_BENCHMARK(LibmTanh, libmTanh, -2.0, 2.0)
FUNCTION_BENCHMARK(OursBite, oursBite, -1.5, 1.5)
FUNCTION_BENCHMARK(LibmBite, libmBite, -1.5, 1.5)
FUNCTION_BENCHMARK(OursExp, oursExp, -1.0, 0.0)
FUNCTION_BENCHMARK(LibmExp, libmExp, -1.0, 0.0)
FUNCTION_BENCHMARK(OursPow10, oursPow10, -1.2, 1.2)
FUNCTION_BENCHMARK(LibmPow10, libmPow10, -1.2, 1.2)
FUNCTION_BENCHMARK(OursSin, oursSin, -38.0, 38.0)
FUNCTION_BENCHMARK(LibmSin, libmSin, -38.0, 38.0)
FUNCTION_BENCHMARK(OursCos, oursCos, 0.0, 12.6)
FUNCTION_BENCHMARK(LibmCos, libmCos, 0.0, 12.6)

// The curve's residual of 256 values per call: the High curve of a chunk of sixteen stereo frames.
void BM_CurveOnPath(benchmark::State& state) {
  const auto path = static_cast<tovik::VectorPath>(state.range(0));
  if (static_cast<int>(path) > static_cast<int>(tovik::supportedVectorPath())) {
    state.SkipWithError("this CPU cannot run the path");
    return;
  }
  const tovik::ShaperKernels& k = tovik::shaperKernels(path);
  const auto u = uniform(8, -2.0, 2.0);
  constexpr int kBatch = 256;
  alignas(64) double in[kBatch], out[kBatch], w[kBatch], b[kBatch];
  for (int j = 0; j < kBatch; ++j) {
    w[j] = 0.6;
    b[j] = 0.4;
  }
  double sink = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kValues; i += kBatch) {
      for (int j = 0; j < kBatch; ++j) in[j] = u[static_cast<std::size_t>((i + j) % kValues)];
      k.curve(in, kBatch, w, b, tovik::kTanhOffset, out);
      sink += out[0] + out[kBatch - 1];
    }
    benchmark::DoNotOptimize(sink);
  }
  perValue(state);
}
BENCHMARK(BM_CurveOnPath)->DenseRange(0, 3);

// The same curve with the C library's tanh and hypot.
void BM_CurveLibm(benchmark::State& state) {
  const auto u = uniform(8, -2.0, 2.0);
  const double t0 = std::tanh(0.18);
  double sink = 0.0;
  for (auto _ : state) {
    for (double x : u) {
      const double s1 = (std::tanh(x + 0.18) - t0) * 0.6 + 0.4 * x;
      sink += ((s1 / std::hypot(1.0, s1)) * 0.4 + s1 * 0.6) - x;
    }
    benchmark::DoNotOptimize(sink);
  }
  perValue(state);
}
BENCHMARK(BM_CurveLibm);

}  // namespace
