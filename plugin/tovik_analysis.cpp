// Tovik's analysis hooks: state restore, the diagnostics extension and the live-audio one. The
// capture step itself rides along in the processing hooks (capture_); the idle tick is in
// tovik_editor.cpp.
#include "plugin/tovik.h"

namespace tovik {

void Tovik::onStateRestored() {
  analysisStateRestored(analysis_, frame_.deltaHeld);
  sendParamValuesToEditor();
}

const void* Tovik::extensionLookup(const char* id) {
  if (const void* diagnostics = matchDiagnosticsExtension(id, diagnosticsExtension_))
    return diagnostics;
  return matchLiveAudioExtension(id, liveAudioExtension_);
}

void Tovik::setLiveAudio(void* context, bool live) { static_cast<Tovik*>(context)->liveAudio_ = live; }

void Tovik::readDiagnostics(void* context, SpectrumDiagnosticsSnapshot* out) {
  ::tovik::copyDiagnostics(static_cast<Tovik*>(context)->analysis_.diagnostics, out);
}

}  // namespace tovik
