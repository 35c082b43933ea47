#include "analysis/spectrum_diagnostics.h"

namespace tovik {

// Copies the live block into the host's plain snapshot, field by field. The loads are relaxed, so
// one snapshot may pair a new spectraComputed with an older analysisNanoseconds. out is
// dereferenced unchecked and must point to a writable block.
void copyDiagnostics(const SpectrumDiagnostics& from, SpectrumDiagnosticsSnapshot* out) {
  constexpr auto relaxed = std::memory_order_relaxed;
  out->spectrumEnabled = from.spectrumEnabled.load(relaxed);
  out->differenceView = from.differenceView.load(relaxed);
  out->viewDrawCount = from.viewDrawCount.load(relaxed);
  out->spectraComputed = from.spectraComputed.load(relaxed);
  out->analysisNanoseconds = from.analysisNanoseconds.load(relaxed);
  out->viewDrawNanoseconds = from.viewDrawNanoseconds.load(relaxed);
  out->backgroundBuildNanoseconds = from.backgroundBuildNanoseconds.load(relaxed);
  out->backgroundLayerPixels = from.backgroundLayerPixels.load(relaxed);
  out->backgroundLayerBytes = from.backgroundLayerBytes.load(relaxed);
  out->backgroundLayerCached = from.backgroundLayerCached.load(relaxed);
  out->analysisMemoryBytes = from.analysisMemoryBytes.load(relaxed);
}

}  // namespace tovik
