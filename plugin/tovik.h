#pragma once
// The plug-in instance: the binding configured for Tovik, with the audio engine inside.
// Everything lives in this one object, allocated once with 64-byte alignment; the analysis
// members join it the same way.

#include "analysis/analysis_pipeline.h"
#include "analysis/diagnostics_extension.h"
#include "analysis/ring_capture.h"
#include "dsp/processing_frame.h"
#include "framework/framework_config.h"
#include "framework/editor_binding.h"
#include "plugin/live_audio_extension.h"

namespace tovik {

FrameworkConfig tovikConfig();

class alignas(64) Tovik : public EditorBinding {
 public:
  explicit Tovik(const PluginPair& pair);
  ~Tovik() override;

  const FrameState& frame() const { return frame_; }
  FrameState& frame() { return frame_; }
  // The analysis pipeline (tovik_analysis.cpp). The editor's opened/closing hooks call
  // analysisEditorOpened / analysisEditorClosing on it.
  AnalysisPipeline& analysis() { return analysis_; }
  const AnalysisPipeline& analysis() const { return analysis_; }

 protected:
  // Block-processing hook.
  void processBlock(const double* const* inputs, double* const* outputs, int nFrames,
                    int connectedOutputs) override;
  // Reset hook: engine prepared for the sample rate, latency reported again.
  void onReset() override;
  // Activation hook.
  void onActivate(bool activated) override;
  // State-restored hook: runs after a complete state load.
  void onStateRestored() override;
  // Idle tick: every 20 ms on the main thread while the host's timer runs.
  void onIdle() override;
  // Extension lookup, asked before the standard ids.
  const void* extensionLookup(const char* id) override;

  // The editor (tovik_editor.cpp).
  void onEditorOpened() override;
  void onEditorClosing() override;
  bool guiResizeHints(clap_gui_resize_hints_t& hints) override;
  bool guiAdjustSize(std::uint32_t& width, std::uint32_t& height) override;
  // Host-resize hook.
  void onHostResize(std::uint32_t width, std::uint32_t height) override;

 private:
  // The ten plain parameter values, read once from the framework's atomic storage.
  void currentValues(double* values) const;
  // The graphics factory and the layout callback, bound to this instance.
  void installEditor();
  // Idle tick steps while the editor is open: DELTA release check and sync, meter.
  void idleEditorControls(gui::IGraphics& g);

  // getDiagnostics of the diagnostics extension; context is the instance.
  static void readDiagnostics(void* context, SpectrumDiagnosticsSnapshot* out);
  // setLiveAudio of the live-audio extension; context is the instance.
  static void setLiveAudio(void* context, bool live);

  FrameState frame_;
  AnalysisPipeline analysis_;
  RingCapture capture_{analysis_.ring};  // the capture step passed to every frame call
  SpectrumDiagnosticsExtension diagnosticsExtension_{this, &Tovik::readDiagnostics};
  bool liveAudio_ = true;  // false: no audio will reach this instance (its editor says so)
  LiveAudioExtension liveAudioExtension_{this, &Tovik::setLiveAudio};
};

}  // namespace tovik
