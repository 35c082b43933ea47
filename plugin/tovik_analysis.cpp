// Tovik's analysis hooks: state restore, the idle tick's analysis step and the diagnostics
// extension. The capture step itself rides along in the processing hooks (capture_).
#include "plugin/tovik.h"

namespace tovik {

void Tovik::onStateRestored() {
  analysisStateRestored(analysis_, frame_.deltaHeld);
  // The editor issue adds: send every parameter's value to the editor.
}

void Tovik::onIdle() {
  // Nothing runs while the editor is closed; editorOpen is set and cleared by the editor's
  // own hooks around the editor's life.
  if (!analysis_.activity.editorOpen) return;
  runAnalysisGate(analysis_, steadySeconds(), [] {
    // The editor issue adds: mark the spectrum view (kSpectrumTag) dirty.
  });
}

const void* Tovik::extensionLookup(const char* id) {
  return matchDiagnosticsExtension(id, diagnosticsExtension_);
}

void Tovik::readDiagnostics(void* context, SpectrumDiagnosticsSnapshot* out) {
  ::tovik::copyDiagnostics(static_cast<Tovik*>(context)->analysis_.diagnostics, out);
}

}  // namespace tovik
