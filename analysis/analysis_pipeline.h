#pragma once

#include <atomic>
#include <cstdint>

#include "analysis/diagnostics_ring.h"
#include "analysis/spectrum_analyzer.h"
#include "analysis/spectrum_diagnostics.h"
#include "framework/steady_clock.h"

namespace tovik {

// Storage the analysis takes inside the instance, reported to hosts as
// analysisMemoryBytes.
inline constexpr std::uint64_t kAnalysisMemoryBytes =
    sizeof(DiagnosticsRing) + sizeof(SpectrumAnalyzer);
static_assert(kAnalysisMemoryBytes == 1720656);

inline constexpr double kAnalysisPeriodSeconds = 1.0 / 30.0;

// Main-thread state that decides whether capture is armed: editorOpen && spectrumEnabled.
struct AnalysisActivity {
  bool spectrumEnabled = true;
  bool differenceView = false;
  bool editorOpen = false;
  double lastAnalysisTick = -1.0;  // steady-clock seconds; -1 makes the first tick analyse
};

// Everything of the analysis pipeline the plug-in instance owns. Big (about 1.7 MB):
// lives inside the instance, never on a stack.
struct AnalysisPipeline {
  AnalysisPipeline() { setRelaxed(diagnostics.analysisMemoryBytes, kAnalysisMemoryBytes); }
  AnalysisPipeline(const AnalysisPipeline&) = delete;
  AnalysisPipeline& operator=(const AnalysisPipeline&) = delete;

  DiagnosticsRing ring;
  SpectrumAnalyzer analyzer;
  SpectrumDiagnostics diagnostics;
  AnalysisActivity activity;

  bool armed() const { return activity.editorOpen && activity.spectrumEnabled; }
};

// Hook bodies, main thread. The parameter sends to the editor that open the editor-opened
// hook and close the state-restored hook belong to the caller.

// Every opening starts with the display on and the difference view off.
void analysisEditorOpened(AnalysisPipeline& p);
void analysisEditorClosing(AnalysisPipeline& p, std::atomic<bool>& deltaHeld);
// A state load restarts the analysis with the current display choices.
void analysisStateRestored(AnalysisPipeline& p, std::atomic<bool>& deltaHeld);

// Spectrum view callbacks.
void setSpectrumEnabled(AnalysisPipeline& p, bool enabled);
// The analyser notices the change at its next call and restarts smoothing.
void setDifferenceView(AnalysisPipeline& p, bool difference);

// The analysis step of the idle tick, gated to 30 Hz. While the display is on it runs the
// analyser, calls requestRedraw() when there are new spectra, and stores the duration
// (redraw request included) and the spectra count. Returns whether the gate opened.
template <class Redraw>
bool runAnalysisGate(AnalysisPipeline& p, double now, Redraw&& requestRedraw) {
  if (!(now - p.activity.lastAnalysisTick >= kAnalysisPeriodSeconds)) return false;
  p.activity.lastAnalysisTick = now;
  if (p.activity.spectrumEnabled) {
    const std::int64_t t0 = steadyNanoseconds();
    if (p.analyzer.analyze(p.ring, now, p.activity.differenceView)) requestRedraw();
    const std::int64_t t1 = steadyNanoseconds();
    setRelaxed(p.diagnostics.analysisNanoseconds, t1 - t0);
    setRelaxed(p.diagnostics.spectraComputed, p.analyzer.spectraComputed);
  }
  setRelaxed(p.diagnostics.analysisMemoryBytes, kAnalysisMemoryBytes);
  return true;
}

}  // namespace tovik
