// Tovik's analysis hooks: state restore and the diagnostics extension. The capture step itself
// rides along in the processing hooks (capture_); the idle tick is in tovik_editor.cpp.
#include "plugin/tovik.h"

namespace tovik {

void Tovik::onStateRestored() {
  analysisStateRestored(analysis_, frame_.deltaHeld);
  sendParamValuesToEditor();
}

const void* Tovik::extensionLookup(const char* id) {
  return matchDiagnosticsExtension(id, diagnosticsExtension_);
}

void Tovik::readDiagnostics(void* context, SpectrumDiagnosticsSnapshot* out) {
  ::tovik::copyDiagnostics(static_cast<Tovik*>(context)->analysis_.diagnostics, out);
}

}  // namespace tovik
