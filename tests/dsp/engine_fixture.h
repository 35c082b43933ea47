#pragma once

#include <memory>
#include <random>
#include <vector>

#include "dsp/processing_frame.h"
#include "dsp/saturator_engine.h"

namespace tovik::test {

// Plain parameter values at which a prepared engine starts as a default-built one does:
// everything neutral, Mix 100 %, Active on.
inline constexpr double kNeutralValues[kNumParams] = {0, 0, 0, 0, 0, 100, 0, 0, 1, 0};

// An engine prepared at 48 kHz, run under the same FTZ/DAZ mode the frame uses.
inline std::unique_ptr<SaturatorEngine> preparedEngine(double sampleRate = 48000.0) {
  auto e = std::make_unique<SaturatorEngine>();
  e->prepare(sampleRate);
  return e;
}

// Deterministic noise-like stereo audio in [-amp, amp].
inline std::vector<double> noise(std::size_t n, unsigned seed, double amp = 0.9) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-amp, amp);
  std::vector<double> v(n);
  for (double& x : v) x = dist(rng);
  return v;
}

// Runs `frames` stereo frames through processSample; returns interleaved output.
inline std::vector<double> runStereo(SaturatorEngine& e, const std::vector<double>& interleavedIn) {
  DenormalGuard guard;
  std::vector<double> out(interleavedIn.size());
  for (std::size_t i = 0; i + 1 < interleavedIn.size(); i += 2) {
    e.processSample(&interleavedIn[i], &out[i], 2, nullptr, nullptr);
  }
  return out;
}

}  // namespace tovik::test
