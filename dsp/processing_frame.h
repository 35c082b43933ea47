#pragma once

#include <atomic>

#include "dsp/param_index.h"
#include "dsp/saturator_engine.h"

namespace tovik {

// What the host's process call hands the block-processing hook.
struct BlockContext {
  const double* paramValues = nullptr;  // kNumParams plain values, indexed by ParamIndex
  bool offline = false;                 // offline render mode
  double sampleRate = 48000.0;
  int connectedOutputs = 0;             // connected output channels of this block
  const double* const* inputs = nullptr;
  double* const* outputs = nullptr;
  int nFrames = 0;
};

// The audio side of the plug-in instance: the engine and the values the frame shares
// with the main thread.
struct FrameState {
  SaturatorEngine engine;
  std::atomic<bool> deltaHeld{false};    // written by the editor, read once per block
  std::atomic<double> inputPeak{0.0};    // published once per block for the meter
  double inputPeakHold = 0.0;            // the detector's own state
  bool processingActivated = false;
};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<double>::is_always_lock_free);

// A capture step plugs into the frame at three points (see processBlock). The frame
// without capture uses NoCapture.
//   bool blockStart(const FrameState&, const BlockContext&, int channelCount)
//       after the parameter snapshot; returns whether this block captures
//   void captureFrame(const double* alignedDry, const double* processed, int channelCount)
//       per frame of a capturing block, after the engine call that filled both frames
//   void blockEnd(bool captured, int nFrames)
//       after the last frame, before the input peak
//   void contextChanged()
//       after the reset hook's and the activation hook's own steps
struct NoCapture {
  bool blockStart(const FrameState&, const BlockContext&, int) { return false; }
  void captureFrame(const double*, const double*, int) {}
  void blockEnd(bool, int) {}
  void contextChanged() {}
};

// Saves the SSE control state, sets flush-to-zero and denormals-are-zero, and restores
// the saved state when it goes out of scope (also during unwinding).
class DenormalGuard {
 public:
  DenormalGuard();
  ~DenormalGuard();
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  unsigned saved_;
};

// Snapshot of the plain parameter values into engine targets (percentages scaled by 0.01).
void snapshotParams(EngineParams& params, const double* paramValues, bool deltaTarget);

// Block-processing hook body.
template <class Capture>
void processBlock(FrameState& frame, const BlockContext& ctx, Capture& capture);
void processBlock(FrameState& frame, const BlockContext& ctx);

// Reset hook body except the latency report, which belongs to the plug-in. The engine starts
// at the current parameter values (kNumParams plain values, as in BlockContext).
template <class Capture>
void resetFrame(FrameState& frame, double sampleRate, const double* paramValues, Capture& capture);
void resetFrame(FrameState& frame, double sampleRate, const double* paramValues);

// Activation hook body.
template <class Capture>
void activateFrame(FrameState& frame, bool activated, Capture& capture);
void activateFrame(FrameState& frame, bool activated);

}  // namespace tovik

#include "dsp/processing_frame_impl.h"
