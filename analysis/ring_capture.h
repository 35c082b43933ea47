#pragma once

#include <atomic>
#include <cstdint>

#include "analysis/diagnostics_ring.h"
#include "dsp/processing_frame.h"

namespace tovik {

// The capture step of the processing frame: the ring's only producer. Plugs into
// processBlock / resetFrame / activateFrame as their capture policy. Audio thread only
// (the two context hooks run while no block is processed); no allocation, no locks.
class RingCapture {
 public:
  explicit RingCapture(DiagnosticsRing& ring) : ring_(ring) {}

  // Decides whether the block captures and raises the generation once if the capture
  // context differs from the previous block's. Runs for zero-frame blocks too.
  bool blockStart(const FrameState& frame, const BlockContext& ctx, int channelCount) {
    DiagnosticsRing& r = ring_;
    const std::uint64_t word = r.controlWord.load(std::memory_order_acquire);
    const bool captureActive =
        (word & 1) != 0 && frame.processingActivated && !ctx.offline && channelCount > 0;

    // `!(a == b)` so that a NaN rate on either side counts as a change.
    const bool changed = word != r.lastControlWord || !(ctx.sampleRate == r.lastSampleRate) ||
                         channelCount != r.lastChannels || captureActive != r.lastCaptureActive;
    if (changed) ++r.generation;

    r.lastControlWord = word;
    r.lastSampleRate = ctx.sampleRate;
    r.lastChannels = channelCount;
    r.lastCaptureActive = captureActive;

    r.localWriteIndex = r.writeIndex.load(std::memory_order_relaxed);
    r.readIndexSnapshot = r.readIndex.load(std::memory_order_acquire);
    return captureActive;
  }

  // One record per frame; when the ring is full the record is dropped but its sample
  // index stays used, so the consumer sees the gap.
  void captureFrame(const double* alignedDry, const double* processed, int /*channelCount*/) {
    DiagnosticsRing& r = ring_;
    const std::uint64_t s = r.sampleCounter++;
    if (r.localWriteIndex - r.readIndexSnapshot == kRingCapacity) return;

    const bool stereo = r.lastChannels == 2;
    DiagnosticsRecord& rec = r.records[r.localWriteIndex & kRingMask];
    rec.input[0] = alignedDry[0];
    rec.input[1] = stereo ? alignedDry[1] : 0.0;
    rec.output[0] = processed[0];
    rec.output[1] = stereo ? processed[1] : 0.0;
    rec.sampleRate = r.lastSampleRate;
    rec.sampleIndex = s;
    rec.generation = r.generation;
    rec.controlWord = r.lastControlWord;
    rec.channels = r.lastChannels;
    ++r.localWriteIndex;
  }

  // Publishes the records before the count: a count the consumer sees never runs ahead
  // of the records it can see.
  void blockEnd(bool captured, int nFrames) {
    DiagnosticsRing& r = ring_;
    if (!captured) r.sampleCounter += static_cast<std::uint64_t>(nFrames);
    r.writeIndex.store(r.localWriteIndex, std::memory_order_release);
    r.publishedSampleCount.store(r.sampleCounter, std::memory_order_release);
  }

  // After a reset or an (de)activation: new generation, and the next capturing block
  // counts as a change again.
  void contextChanged() {
    ++ring_.generation;
    ring_.lastCaptureActive = false;
  }

 private:
  DiagnosticsRing& ring_;
};

}  // namespace tovik
