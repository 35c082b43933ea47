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

 private:
  void accept(const DiagnosticsRecord& record, std::uint64_t currentWord, bool& newData);
  void computeSpectra(double h, bool differenceView);
};
static_assert(sizeof(SpectrumAnalyzer) == 540816);

}  // namespace tovik
