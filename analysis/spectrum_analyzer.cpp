#include "analysis/spectrum_analyzer.h"

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {

void fillFloor(double (&db)[kSpectrumBins]) { std::fill(std::begin(db), std::end(db), kFloorDb); }

bool recordIsValid(const DiagnosticsRecord& r) {
  if (!std::isfinite(r.sampleRate) || !(r.sampleRate > 0.0)) return false;
  const int n = std::min<std::int32_t>(r.channels, 2);
  for (int c = 0; c < n; ++c) {
    if (!std::isfinite(r.input[c]) || !std::isfinite(r.output[c]) ||
        !std::isfinite(r.output[c] - r.input[c])) {
      return false;
    }
  }
  return true;
}

}  // namespace

SpectrumAnalyzer::SpectrumAnalyzer()
    : history{}, fftBuffer{}, accumulator{}, smoothedInputPower{}, smoothedSecondPower{} {
  buildBitReverse(bitReverse);
  buildTwiddles(twiddles);
  buildHannWindow(window);
  clear();
}

void SpectrumAnalyzer::clear() {
  filled = 0;
  historyWritePos = 0;
  smoothingPrimed = false;
  unavailable = false;
  overrange = false;
  ready = false;
  fillFloor(inputDb);
  fillFloor(outputDb);
}

void SpectrumAnalyzer::accept(const DiagnosticsRecord& r, std::uint64_t currentWord,
                              bool& newData) {
  // Records of an older arming state, or made while disarmed, are consumed and ignored.
  if (r.controlWord != currentWord) return;
  if ((r.controlWord & 1) == 0) return;

  // A new generation, a gap (ring overflow), a new rate (NaN counts as new) or a new
  // channel count starts a new context.
  const bool newContext = r.generation != lastGeneration || r.sampleIndex != expectedSampleIndex ||
                          !(r.sampleRate == sampleRate) ||
                          static_cast<std::int64_t>(r.channels) != static_cast<std::int64_t>(channels);
  if (newContext) {
    clear();
    sampleRate = r.sampleRate;
    lastGeneration = r.generation;
    channels = static_cast<std::uint32_t>(r.channels);
  }
  expectedSampleIndex = r.sampleIndex + 1;
  consumedUpTo = r.sampleIndex + 1;

  if (recordIsValid(r)) {
    history[historyWritePos] = r;
    historyWritePos = (historyWritePos + 1) % kFftSize;
    filled = std::min<std::uint64_t>(filled + 1, kFftSize);
    newData = true;
  } else {
    clear();
    unavailable = true;
  }
}

bool SpectrumAnalyzer::analyze(DiagnosticsRing& ring, double now, bool differenceView) {
  const DrainBounds bounds = beginDrain(ring);
  const std::uint64_t seenCount = bounds.seenCount;
  if (seenCount != lastSampleCount) {
    lastAudioTime = now;
    lastSampleCount = seenCount;
  }

  const bool previousView = lastDifferenceView;
  if (differenceView != previousView) {
    smoothingPrimed = false;
    lastDifferenceView = differenceView;
  }

  bool newData = false;
  drainUpTo(ring, bounds.writeIndex, [&](const DiagnosticsRecord& r, std::uint64_t word) {
    accept(r, word, newData);
  });

  // Disarmed, no audio for 0.5 s, or frames processed that we never received: nothing
  // current to show.
  const std::uint64_t word = ring.controlWord.load(std::memory_order_acquire);
  if ((word & 1) == 0 || now - lastAudioTime >= kStaleAfterSeconds || seenCount > consumedUpTo) {
    clear();
    return true;
  }

  if (filled < kFftSize) {
    ready = false;
    return newData;
  }
  if (!newData && differenceView == previousView) return false;

  // Exponential smoothing of power with a 120 ms time constant; a fresh start takes the
  // new spectrum as is.
  const double h =
      smoothingPrimed ? 1.0 - std::exp(-std::max(now - lastSpectrumTime, 0.0) / kSmoothingSeconds)
                      : 1.0;
  overrange = false;
  lastSpectrumTime = now;
  computeSpectra(h, differenceView);

  ++spectraComputed;
  ready = true;
  unavailable = false;
  smoothingPrimed = true;
  return true;
}

void SpectrumAnalyzer::computeSpectra(double h, bool differenceView) {
  const double channelCount = static_cast<double>(channels);
  // Records carry at most two channels; the bound only guards the record's arrays.
  const std::uint32_t channelsInRecord = std::min<std::uint32_t>(channels, 2);
  for (int pass = 0; pass < 2; ++pass) {
    std::fill(std::begin(accumulator), std::end(accumulator), 0.0);

    for (std::uint32_t c = 0; c < channelsInRecord; ++c) {
      // Oldest sample first; the peak v keeps the transform input within +-1.
      double v = 1.0;
      for (int k = 0; k < kFftSize; ++k) {
        const DiagnosticsRecord& r = history[(historyWritePos + k) % kFftSize];
        double x;
        if (pass == 0) {
          x = r.input[c];
        } else {
          x = differenceView ? r.output[c] - r.input[c] : r.output[c];
        }
        fftBuffer[k].re = x;
        v = std::max(v, std::fabs(x));
      }
      for (int k = 0; k < kFftSize; ++k) {
        fftBuffer[k] = {fftBuffer[k].re / v * window[k], 0.0};
      }

      fft4096(fftBuffer, bitReverse, twiddles);

      // s reads a bin-centred sinusoid as its peak amplitude: Hann's coherent gain is 0.5
      // and the one-sided spectrum doubles all but DC and Nyquist.
      const double logV = std::log10(v);
      for (int b = 0; b < kSpectrumBins; ++b) {
        const double m = std::hypot(fftBuffer[b].re, fftBuffer[b].im);
        const double s = (b == 0 || b == kSpectrumBins - 1) ? 1.0 / 2048.0 : 1.0 / 1024.0;
        const double L = m * s > 0.0 ? 2.0 * (std::log10(m * s) + logV) : -240.0;
        const double P = std::pow(10.0, std::min(L, 24.0));
        accumulator[b] += P / channelCount;
      }
    }

    double* smoothed = pass == 0 ? smoothedInputPower : smoothedSecondPower;
    double* db = pass == 0 ? inputDb : outputDb;
    for (int b = 0; b < kSpectrumBins; ++b) {
      double S = smoothed[b];
      S = S + (accumulator[b] - S) * h;
      smoothed[b] = S;
      const double d = 10.0 * std::log10(std::max(S, 1e-24));
      if (d > kCeilingDb) overrange = true;
      db[b] = d > kCeilingDb ? kCeilingDb : (d < kFloorDb ? kFloorDb : d);
    }
  }
}

}  // namespace tovik
