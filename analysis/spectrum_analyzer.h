#pragma once

#include <cstdint>

#include "analysis/diagnostics_record.h"
#include "analysis/diagnostics_ring.h"
#include "analysis/fft.h"

namespace tovik {

inline constexpr double kFloorDb = -120.0;
inline constexpr double kCeilingDb = 12.0;
inline constexpr double kStaleAfterSeconds = 0.5;
inline constexpr double kSmoothingSeconds = 0.12;
inline constexpr double kMaxBinPower = 1e24;     // +240 dB
inline constexpr double kEmptyBinPower = 1e-240;  // -240 dB

// Turns the ring's records into the input spectrum and the output (or difference)
// spectrum, 2049 bins of dBFS each. Main thread only; all storage is inline, nothing is
// allocated after construction. Field order is part of the memory budget.
class SpectrumAnalyzer {
 public:
  SpectrumAnalyzer();

  // Forgets the history and blanks the outputs; context tracking and smoothing stay.
  void clear();

  // Drains the ring and, when there is something new, computes new spectra. Returns true
  // when the view must be redrawn. `now` is steady-clock seconds.
  bool analyze(DiagnosticsRing& ring, double now, bool differenceView);

  std::uint64_t bitReverse[kFftSize];
  Complex twiddles[kFftSize / 2];
  DiagnosticsRecord history[kFftSize];
  Complex fftBuffer[kFftSize];
  double window[kFftSize];
  double accumulator[kSpectrumBins];
  double smoothedInputPower[kSpectrumBins];
  double smoothedSecondPower[kSpectrumBins];
  double inputDb[kSpectrumBins];
  double outputDb[kSpectrumBins];
  double sampleRate = 48000.0;
  bool ready = false;
  bool unavailable = false;
  bool overrange = false;
  std::uint64_t spectraComputed = 0;
  std::uint64_t filled = 0;
  std::uint64_t historyWritePos = 0;
  std::uint32_t channels = 0;
  std::uint64_t lastGeneration = 0;
  std::uint64_t expectedSampleIndex = 0;
  std::uint64_t consumedUpTo = 0;
  std::uint64_t lastSampleCount = 0;
  double lastAudioTime = 0.0;
  double lastSpectrumTime = 0.0;
  bool smoothingPrimed = false;
  bool lastDifferenceView = false;
  // The last computed spectrum differs from the one before in some bin of inputDb or
  // outputDb: a view showing the old one must be redrawn. (Sits in the padding.)
  bool spectraChanged = false;

 private:
  // One signal of a spectrum: pass 0 is the input, pass 1 the output or the difference.
  struct SignalId {
    int pass;
    int channel;
  };

  void accept(const DiagnosticsRecord& record, std::uint64_t currentWord, bool& newData);
  void computeSpectra(double h, bool differenceView);
  struct PairPeaks {
    double a;
    double b;
  };
  // Two real signals in one complex transform: a in the real parts, b in the imaginary ones,
  // each normalised by its own peak v (returned).
  PairPeaks loadPair(SignalId a, SignalId b, bool differenceView);
  // take(bin, power of a, power of b) for bins 0..2048 of the transformed pair.
  template <class Take>
  void binPowers(PairPeaks peaks, Take&& take);
  // Smooths one pass's powers (every stride-th double) into its levels.
  void smoothPass(int pass, const double* power, std::size_t stride, double h);
};
static_assert(sizeof(SpectrumAnalyzer) == 540816);

}  // namespace tovik
