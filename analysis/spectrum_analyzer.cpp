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
  spectraChanged = false;
  if (channelsInRecord == 2) {
    // Left and right of one pass share a transform.
    for (int pass = 0; pass < 2; ++pass) {
      const PairPeaks peaks = loadPair({pass, 0}, {pass, 1}, differenceView);
      binPowers(peaks, [&](int b, double left, double right) {
        accumulator[b] = 0.0 + left / channelCount + right / channelCount;
      });
      smoothPass(pass, accumulator, 1, h);
    }
  } else if (channelsInRecord == 1) {
    // Input and output of the one channel share a transform; the output's powers stay in the
    // transform buffer's real parts, which the unpacking no longer needs.
    const PairPeaks peaks = loadPair({0, 0}, {1, 0}, differenceView);
    binPowers(peaks, [&](int b, double input, double output) {
      accumulator[b] = 0.0 + input / channelCount;
      fftBuffer[b].re = 0.0 + output / channelCount;
    });
    smoothPass(0, accumulator, 1, h);
    smoothPass(1, &fftBuffer[0].re, 2, h);
  } else {
    std::fill(std::begin(accumulator), std::end(accumulator), 0.0);
    smoothPass(0, accumulator, 1, h);
    smoothPass(1, accumulator, 1, h);
  }
}

SpectrumAnalyzer::PairPeaks SpectrumAnalyzer::loadPair(SignalId a, SignalId b, bool differenceView) {
  // Oldest sample first; each signal's peak v keeps its transform input within +-1.
  const auto sample = [&](const DiagnosticsRecord& r, SignalId id) {
    if (id.pass == 0) return r.input[id.channel];
    return differenceView ? r.output[id.channel] - r.input[id.channel] : r.output[id.channel];
  };
  double va = 1.0, vb = 1.0;
  for (int k = 0; k < kFftSize; ++k) {
    const DiagnosticsRecord& r = history[(historyWritePos + k) % kFftSize];
    const double xa = sample(r, a), xb = sample(r, b);
    fftBuffer[k] = {xa, xb};
    va = std::max(va, std::fabs(xa));
    vb = std::max(vb, std::fabs(xb));
  }
  for (int k = 0; k < kFftSize; ++k)
    fftBuffer[k] = {fftBuffer[k].re / va * window[k], fftBuffer[k].im / vb * window[k]};
  fft4096(fftBuffer, bitReverse, twiddles);
  return {va, vb};
}

template <class Take>
void SpectrumAnalyzer::binPowers(PairPeaks peaks, Take&& take) {
  // s reads a bin-centred sinusoid as its peak amplitude: Hann's coherent gain is 0.5 and the
  // one-sided spectrum doubles all but DC and Nyquist. A bin's power is (|X| s v)^2, capped at
  // +240 dB; an empty bin stands for -240 dB.
  constexpr double kEdgeS = 1.0 / 2048.0, kInnerS = 1.0 / 1024.0;
  const auto square = [](double x) { return x * x; };
  const double edgeA = square(kEdgeS * peaks.a), innerA = square(kInnerS * peaks.a);
  const double edgeB = square(kEdgeS * peaks.b), innerB = square(kInnerS * peaks.b);
  const auto power = [](double magnitude2, double scale2) {
    return magnitude2 > 0.0 ? std::min(magnitude2 * scale2, kMaxBinPower) : kEmptyBinPower;
  };
  // X = A + iB for the real signals a and b: A_k = (X_k + conj X_(N-k)) / 2,
  // B_k = (X_k - conj X_(N-k)) / 2i. Bin k's slot is free once bin k is done (N-k > 2048).
  for (int b = 0; b < kSpectrumBins; ++b) {
    const Complex x = fftBuffer[b];
    const Complex y = fftBuffer[(kFftSize - b) % kFftSize];
    const double ar = 0.5 * (x.re + y.re), ai = 0.5 * (x.im - y.im);
    const double br = 0.5 * (x.im + y.im), bi = 0.5 * (y.re - x.re);
    const bool edge = b == 0 || b == kSpectrumBins - 1;
    take(b, power(ar * ar + ai * ai, edge ? edgeA : innerA),
         power(br * br + bi * bi, edge ? edgeB : innerB));
  }
}

void SpectrumAnalyzer::smoothPass(int pass, const double* power, std::size_t stride, double h) {
  double* smoothed = pass == 0 ? smoothedInputPower : smoothedSecondPower;
  double* db = pass == 0 ? inputDb : outputDb;
  for (int b = 0; b < kSpectrumBins; ++b) {
    double S = smoothed[b];
    S = S + (power[std::size_t(b) * stride] - S) * h;
    smoothed[b] = S;
    const double d = 10.0 * std::log10(std::max(S, 1e-24));
    if (d > kCeilingDb) overrange = true;
    const double shown = d > kCeilingDb ? kCeilingDb : (d < kFloorDb ? kFloorDb : d);
    if (shown != db[b]) spectraChanged = true;
    db[b] = shown;
  }
}

}  // namespace tovik
