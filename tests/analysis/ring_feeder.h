#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>

#include "analysis/diagnostics_ring.h"
#include "analysis/spectrum_analyzer.h"

namespace tovik::test {

// Plays the producer without an engine: writes records into the ring the way the capture
// step does, one block at a time, so analyser tests control every field.
class RingFeeder {
 public:
  explicit RingFeeder(DiagnosticsRing& ring) : ring_(ring) {}

  double sampleRate = 48000.0;
  std::int32_t channels = 2;
  std::uint64_t generation = 7;

  // Publishes one block of `n` frames; frame(i, in, out) fills the two channel pairs
  // (i counts frames since the feeder was made).
  void block(int n, const std::function<void(std::uint64_t, double*, double*)>& frame) {
    const std::uint64_t word = ring_.controlWord.load();
    std::uint64_t write = ring_.writeIndex.load();
    for (int k = 0; k < n; ++k) {
      double in[2] = {0.0, 0.0};
      double out[2] = {0.0, 0.0};
      frame(counter_, in, out);
      DiagnosticsRecord& r = ring_.records[write & kRingMask];
      r = {{in[0], channels == 2 ? in[1] : 0.0},
           {out[0], channels == 2 ? out[1] : 0.0},
           sampleRate, counter_, generation, word, channels};
      ++write;
      ++counter_;
    }
    ring_.writeIndex.store(write);
    ring_.publishedSampleCount.store(counter_);
  }

  // Frames processed without records (a disarmed or offline block).
  void skip(int n) {
    counter_ += static_cast<std::uint64_t>(n);
    ring_.publishedSampleCount.store(counter_);
  }

  std::uint64_t counter() const { return counter_; }

 private:
  DiagnosticsRing& ring_;
  std::uint64_t counter_ = 0;
};

// A sine on the centre of `bin`: amplitude * sin(2 pi bin n / 4096).
inline double binSine(double amplitude, int bin, std::uint64_t n) {
  return amplitude * std::sin(2.0 * std::numbers::pi * bin * static_cast<double>(n % 4096) / 4096.0);
}

}  // namespace tovik::test
