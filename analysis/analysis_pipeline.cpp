/*
 * Main-thread hooks that keep the activity flags, their diagnostics mirrors, the analyzer and the
 * ring's control word in step. Each hook except setDifferenceView clears the analyzer and rewrites
 * the control word, so the producer starts a new generation and any record still stamped with the
 * old word is dropped when drained.
 */
#include "analysis/analysis_pipeline.h"

namespace tovik {

void analysisEditorOpened(AnalysisPipeline& p) {
  p.activity.differenceView = false;
  p.activity.editorOpen = true;
  p.activity.lastAnalysisTick = -1.0;
  p.activity.spectrumEnabled = true;
  setRelaxed(p.diagnostics.spectrumEnabled, 1);
  setRelaxed(p.diagnostics.differenceView, 0);
  p.analyzer.clear();
  // Both flags were just set true, so this arms capture without consulting armed().
  rewriteControlWord(p.ring, true);
}

void analysisEditorClosing(AnalysisPipeline& p, std::atomic<bool>& deltaHeld) {
  deltaHeld.store(false, std::memory_order_relaxed);
  p.activity.editorOpen = false;
  rewriteControlWord(p.ring, false);
  p.analyzer.clear();
}

void analysisStateRestored(AnalysisPipeline& p, std::atomic<bool>& deltaHeld) {
  deltaHeld.store(false, std::memory_order_relaxed);
  p.analyzer.clear();
  rewriteControlWord(p.ring, p.armed());
}

void setSpectrumEnabled(AnalysisPipeline& p, bool enabled) {
  p.activity.spectrumEnabled = enabled;
  setRelaxed(p.diagnostics.spectrumEnabled, enabled ? 1 : 0);
  p.analyzer.clear();
  // Arming follows the new flag only while the editor is open.
  rewriteControlWord(p.ring, p.armed());
}

void setDifferenceView(AnalysisPipeline& p, bool difference) {
  p.activity.differenceView = difference;
  setRelaxed(p.diagnostics.differenceView, difference ? 1 : 0);
}

}  // namespace tovik
