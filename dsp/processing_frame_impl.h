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

  // Chunks of frames, so that the engine can work on several at once.
  constexpr int kChunk = SaturatorEngine::kFrameChunk;
  double blockPeak = 0.0;
  for (int start = 0; start < nFrames; start += kChunk) {
    const int n = std::min(kChunk, nFrames - start);
    double in[2 * kChunk] = {};
    double out[2 * kChunk] = {};
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < channelCount; ++c) {
        in[2 * i + c] = ctx.inputs[c][start + i];
        const double magnitude = std::fabs(in[2 * i + c]);
        if (magnitude > blockPeak) blockPeak = magnitude;  // NaN never enters
      }
    }
    if (captured) {
      double dry[2 * kChunk] = {};
      double processed[2 * kChunk] = {};
      engine.processFramesFast(in, out, n, channelCount, dry, processed);
      for (int i = 0; i < n; ++i) capture.captureFrame(dry + 2 * i, processed + 2 * i, channelCount);
    } else {
      engine.processFramesFast(in, out, n, channelCount, nullptr, nullptr);
    }
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < channelCount; ++c) ctx.outputs[c][start + i] = out[2 * i + c];
    }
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
