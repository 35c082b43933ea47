#pragma once
// Template bodies of the processing frame; included by processing_frame.h only.

#include <algorithm>
#include <cmath>

#include "dsp/channel_heal.h"
#include "dsp/math/coefficient_functions.h"

namespace tovik {

template <class Capture>
void processBlock(FrameState& frame, const BlockContext& ctx, Capture& capture) {
  DenormalGuard fpGuard;

  const int nFrames = ctx.nFrames > 0 ? ctx.nFrames : 0;
  const int channelCount = std::clamp(ctx.connectedOutputs, 0, 2);
  SaturatorEngine& engine = frame.engine;

  if (ctx.offline) {
    // Offline renders never audition the difference, not even for the ramp's 5 ms.
    frame.deltaHeld.store(false, std::memory_order_relaxed);
    engine.params.deltaTarget = 0.0;
    engine.deltaMix = 0.0;
  }
  const bool deltaTarget = frame.deltaHeld.load(std::memory_order_relaxed) && !ctx.offline;
  snapshotParams(engine.params, ctx.paramValues, deltaTarget);

  const bool captured = capture.blockStart(frame, ctx, channelCount);

  double blockPeak = 0.0;
  for (int i = 0; i < nFrames; ++i) {
    double in[2] = {0.0, 0.0};
    double out[2] = {0.0, 0.0};
    for (int c = 0; c < channelCount; ++c) {
      in[c] = ctx.inputs[c][i];
      const double magnitude = std::fabs(in[c]);
      if (magnitude > blockPeak) blockPeak = magnitude;  // NaN never enters
    }
    if (captured) {
      double dry[2] = {0.0, 0.0};
      double processed[2] = {0.0, 0.0};
      engine.processSampleFast(in, out, channelCount, dry, processed);
      capture.captureFrame(dry, processed, channelCount);
    } else {
      engine.processSampleFast(in, out, channelCount, nullptr, nullptr);
    }
    for (int c = 0; c < channelCount; ++c) ctx.outputs[c][i] = out[c];
  }
  // A channel that a NaN or an infinity reached starts the next block from silence.
  healChannels(engine, channelCount);

  capture.blockEnd(captured, nFrames);

  // Peak with a 250 ms release: exp(-n / (sr * 0.25)).
  const double decay = math::exp(-static_cast<double>(nFrames) / (ctx.sampleRate * 0.25));
  const double candidate = frame.inputPeakHold * decay;
  const double peak = candidate > blockPeak ? candidate : blockPeak;
  frame.inputPeakHold = peak;
  frame.inputPeak.store(peak, std::memory_order_relaxed);
}

template <class Capture>
void resetFrame(FrameState& frame, double sampleRate, const double* paramValues, Capture& capture) {
  frame.deltaHeld.store(false, std::memory_order_relaxed);
  EngineParams start;
  snapshotParams(start, paramValues, false);
  frame.engine.prepare(sampleRate, start);
  frame.inputPeakHold = 0.0;
  capture.contextChanged();
}

template <class Capture>
void activateFrame(FrameState& frame, bool activated, Capture& capture) {
  frame.deltaHeld.store(false, std::memory_order_relaxed);
  frame.processingActivated = activated;
  capture.contextChanged();
}

}  // namespace tovik
