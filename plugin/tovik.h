#pragma once
// The plug-in instance: the binding configured for Tovik, with the audio engine inside.
// Everything lives in this one object, allocated once with 64-byte alignment; the analysis
// members join it the same way.

#include "dsp/processing_frame.h"
#include "framework/framework_config.h"
#include "framework/plugin_binding.h"

namespace tovik {

FrameworkConfig tovikConfig();

class alignas(64) Tovik : public PluginBinding {
 public:
  explicit Tovik(const PluginPair& pair);
  ~Tovik() override;

  const FrameState& frame() const { return frame_; }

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

 private:
  FrameState frame_;
  NoCapture capture_;  // the capture step passed to every frame call
};

}  // namespace tovik
