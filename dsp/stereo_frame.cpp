// Stereo fast path: both channels in step, their independent work several values per
// instruction. Every value is computed with exactly the operations of the per-channel path
// in the same order, so the results are identical bit for bit. What changes is the shape of
// the work:
//  - all phases of a path read the same real input samples (upHistory at pos - m*F), so
//    they are gathered once and the F interpolator sums run side by side, each in
//    ascending k in its own accumulator (High's in the widest vectors the CPU has);
//  - several frames at a time: their controls, feeds and Standard interpolator sums first,
//    then the Standard curve of all of them in one call (a single frame's four values
//    would leave the curve waiting on one vector's long chain of operations), then frame
//    by frame the decimators and the High path's interpolator sums, then the High curve
//    of the frames that need it in one call, then frame by frame the rest, in the
//    defining order of state updates;
//  - the decimator needs only phase 0's residual: the later phases' residuals are stored
//    after it has read the slots they overwrite; its partial sums per channel run in the
//    widest vectors the CPU has;
//  - the High path stands still while neither lane's crossfade can let it change a bit.
#include "dsp/saturator_engine.h"

#include <cstring>

namespace tovik {

namespace {

using math::v2d;

inline v2d splat(double x) { return v2d{x, x}; }
// The input side of one frame of both channels' shapers of one path, once its phase-0
// slot holds the feed: the zero-stuffed slots, then the position moves on. Returns the
// frame's position.
template <int F>
int advancePath(OversampledShaper<F>& a, OversampledShaper<F>& b) {
  constexpr int L = OversampledShaper<F>::kLength;
  const int pos = a.position;
  for (int p = 1; p < F; ++p) {
    const int j = pos + p < L ? pos + p : pos + p - L;
    a.upHistory[j] = 0.0;
    b.upHistory[j] = 0.0;
  }
  const int next = pos + F < L ? pos + F : pos + F - L;
  a.position = next;
  b.position = next;
  return pos;
}

// Stores the residuals of `count` frames from the frame at position pos on, phase p of frame
// i at lines[p * kFrameLine + 24 + i] (the layout of decimateFrames).
template <int F>
void storeResiduals(OversampledShaper<F>& a, OversampledShaper<F>& b, int pos, int count, const double* linesA,
                    const double* linesB) {
  constexpr int L = OversampledShaper<F>::kLength;
  for (int i = 0; i < count; ++i) {
    for (int p = 0; p < F; ++p) {
      const int j = pos + p < L ? pos + p : pos + p - L;
      a.setResidual(j, linesA[p * kFrameLine + 24 + i]);
      b.setResidual(j, linesB[p * kFrameLine + 24 + i]);
    }
    pos = pos + F < L ? pos + F : pos + F - L;
  }
}

// What the second half of a frame needs of its first half.
struct PendingFrame {
  v2d x, feed, bass;
  double autoGain, outputGain;
  double warmth, bite, quality, mix, active, deltaMix;
  int standardPos;
};

// Warmth and Bite for a curve call whose value v * chunk + q belongs to frame q: one
// row of the frames' values, copied once per value group (lanes past count are scratch).
void spreadControls(const PendingFrame* frames, int count, int groups, double* warmth, double* bite) {
  constexpr int kFrameChunk = SaturatorEngine::kFrameChunk;
  alignas(64) double w[kFrameChunk], b[kFrameChunk];
  for (int q = 0; q < kFrameChunk; ++q) {
    w[q] = q < count ? frames[q].warmth : 0.0;
    b[q] = q < count ? frames[q].bite : 0.0;
  }
  for (int v = 0; v < groups; ++v) {
    std::memcpy(warmth + v * kFrameChunk, w, sizeof w);
    std::memcpy(bite + v * kFrameChunk, b, sizeof b);
  }
}

}  // namespace

void KernelPairs::build(const ChannelState& ch) {
  for (int k = 0; k < StandardShaper::kLength; ++k) standardGainRow[k] = interpolatorGain<2>(ch.standard.kernel, k);
  for (int k = 0; k < HighShaper::kLength; ++k) highGainRow[k] = interpolatorGain<8>(ch.high.kernel, k);
}

void SaturatorEngine::stereoFrames(const double* input, double* output, int n, double* alignedDry,
                                   double* processed) {
  ChannelState& a = channelStates[0];
  ChannelState& b = channelStates[1];
  const ShaperKernels& kernels = *kernels_;
  constexpr int kValues = 4 * kFrameChunk;  // Standard's 2 phases of both channels per frame
  PendingFrame frames[kFrameChunk];
  // Each channel's feeds, oldest first: the 24 before this chunk (from the Standard path's
  // input history, which is always current), then this chunk's, then zeros, so that the
  // High interpolator can start its lanes at any frame of the chunk.
  constexpr int SL = StandardShaper::kLength;
  alignas(64) double lineA[24 + 2 * kFrameChunk] = {}, lineB[24 + 2 * kFrameChunk] = {};
  for (int m = 1; m <= 24; ++m) {
    const int j = a.standard.position - 2 * m < 0 ? a.standard.position - 2 * m + SL : a.standard.position - 2 * m;
    lineA[24 - m] = a.standard.upHistory[j];
    lineB[24 - m] = b.standard.upHistory[j];
  }

  // Controls and feeds of every frame.
  alignas(64) double w[kValues], bt[kValues];
  alignas(16) double targets[10];
  smoothTargets(params, targets);
  for (int i = 0; i < n; ++i) {
    PendingFrame& f = frames[i];
    const FrameGains g = advanceControlsFast(targets);
    f.x = v2d{input[2 * i], input[2 * i + 1]};
    const v2d x = f.x;
    const v2d low = splat(1.0 - lowCoef) * x + splat(lowCoef) * v2d{a.lowState, b.lowState};
    a.lowState = low[0];
    b.lowState = low[1];
    f.bass = low * splat(smoothed[kSmBassProtect]);
    f.feed = ((((x - (low + low)) * splat(smoothed[kSmColor])) * splat(0.5) + x) - f.bass) *
             splat(g.driveGain);
    f.autoGain = g.autoGain;
    f.outputGain = g.outputGain;
    f.warmth = smoothed[kSmWarmth];
    f.bite = smoothed[kSmBite];
    f.quality = smoothed[kSmQuality];
    f.mix = smoothed[kSmMix];
    f.active = smoothed[kSmActive];
    f.deltaMix = deltaMix;

    a.standard.upHistory[a.standard.position] = f.feed[0];
    b.standard.upHistory[a.standard.position] = f.feed[1];
    lineA[24 + i] = f.feed[0];
    lineB[24 + i] = f.feed[1];
    f.standardPos = advancePath(a.standard, b.standard);
  }
  // The Standard interpolator and curve of all frames at once: value (c * 2 + p) * chunk + i
  // is phase p of channel c in frame i. The lanes past the last frame are scratch.
  alignas(64) double u[kValues], r[kValues];
  kernels.interpolateFrames(2, pairs_.standardGainRow, lineA, u);
  kernels.interpolateFrames(2, pairs_.standardGainRow, lineB, u + 2 * kFrameChunk);
  spreadControls(frames, n, 4, w, bt);
  kernels.curve(u, kValues, w, bt, kTanhOffset, r);

  // The Standard decimator of all frames at once, from each channel's residuals in two
  // lines (phase 0, phase 1): the 24 frames before this chunk's, read before they are
  // overwritten, then this chunk's, which are then stored.
  alignas(64) double decimatedA[kFrameChunk], decimatedB[kFrameChunk];
  {
    alignas(64) double linesA[2 * kFrameLine], linesB[2 * kFrameLine];
    const int pos0 = frames[0].standardPos;
    for (int t = 1; t <= 24; ++t) {
      const int j = pos0 - 2 * t < 0 ? pos0 - 2 * t + SL : pos0 - 2 * t;
      for (int p = 0; p < 2; ++p) {  // the mirrored slots make j + p safe
        linesA[p * kFrameLine + 24 - t] = a.standard.residualHistory[j + p];
        linesB[p * kFrameLine + 24 - t] = b.standard.residualHistory[j + p];
      }
    }
    for (int i = 0; i < kFrameChunk; ++i) {
      for (int p = 0; p < 2; ++p) {
        linesA[p * kFrameLine + 24 + i] = r[p * kFrameChunk + i];
        linesB[p * kFrameLine + 24 + i] = r[(2 + p) * kFrameChunk + i];
      }
    }
    storeResiduals(a.standard, b.standard, frames[0].standardPos, n, linesA, linesB);
    kernels.decimateFrames(2, a.standard.kernel, linesA, decimatedA);
    kernels.decimateFrames(2, a.standard.kernel, linesB, decimatedB);
  }

  // The rest of a frame once its residual is known: delays, DC blocker, mix, output.
  const auto finishFrame = [&](int i, v2d residual) {
    const PendingFrame& f = frames[i];
    const v2d linear = f.feed + f.bass;
    const int d = a.delayPos;
    const v2d linDelayed = {a.linearDelay[d], b.linearDelay[d]};
    a.linearDelay[d] = linear[0];
    b.linearDelay[d] = linear[1];
    const v2d dryAligned = {a.dryDelay[d], b.dryDelay[d]};
    a.dryDelay[d] = f.x[0];
    b.dryDelay[d] = f.x[1];
    a.delayPos = b.delayPos = (d + 1 == kLatencySamples) ? 0 : d + 1;

    const v2d blocked = (residual - v2d{a.dcIn, b.dcIn}) + splat(dcCoef) * v2d{a.dcOut, b.dcOut};
    a.dcIn = residual[0];
    b.dcIn = residual[1];
    a.dcOut = blocked[0];
    b.dcOut = blocked[1];

    const v2d wet = (blocked + linDelayed) * splat(f.autoGain);
    const v2d mixed = (wet - dryAligned) * splat(f.mix) + dryAligned;
    const v2d leveled = mixed * splat(f.outputGain);
    const v2d proc = (leveled - dryAligned) * splat(f.active) + dryAligned;
    if (alignedDry) {
      alignedDry[2 * i] = dryAligned[0];
      alignedDry[2 * i + 1] = dryAligned[1];
    }
    if (processed) {
      processed[2 * i] = proc[0];
      processed[2 * i + 1] = proc[1];
    }
    const v2d out = proc - dryAligned * splat(f.deltaMix);
    output[2 * i] = out[0];
    output[2 * i + 1] = out[1];
  };

  // Frames whose High path runs wait here, then their interpolators, curve and decimators
  // run in one go, the frames in the lanes. A frame's decimator reads residual slots that
  // the next frames' residuals overwrite, so it reads them first; nothing else writes
  // residuals in between (a catch-up follows only a frame that stood still, and that one
  // flushes the waiting ones). The waiting frames are consecutive.
  v2d rStd[kFrameChunk];
  int firstWaiting = 0;
  int waitingCount = 0;
  int waitingPos = 0;  // the High position of the first waiting frame
  const auto flushHigh = [&] {
    if (waitingCount == 0) return;
    constexpr int kHighValues = 16 * kFrameChunk;  // value (c * 8 + p) * chunk + lane
    alignas(64) double uHigh[kHighValues], wHigh[kHighValues], bHigh[kHighValues], rHigh[kHighValues];
    kernels.interpolateFrames(8, pairs_.highGainRow, lineA + firstWaiting, uHigh);
    kernels.interpolateFrames(8, pairs_.highGainRow, lineB + firstWaiting, uHigh + 8 * kFrameChunk);
    spreadControls(frames + firstWaiting, waitingCount, 16, wHigh, bHigh);
    kernels.curve(uHigh, kHighValues, wHigh, bHigh, kTanhOffset, rHigh);
    constexpr int HL = HighShaper::kLength;
    alignas(64) double linesA[8 * kFrameLine], linesB[8 * kFrameLine];
    for (int t = 1; t <= 24; ++t) {
      const int j = waitingPos - 8 * t < 0 ? waitingPos - 8 * t + HL : waitingPos - 8 * t;
      for (int p = 0; p < 8; ++p) {  // the mirrored slots make j + p safe
        linesA[p * kFrameLine + 24 - t] = a.high.residualHistory[j + p];
        linesB[p * kFrameLine + 24 - t] = b.high.residualHistory[j + p];
      }
    }
    for (int p = 0; p < 8; ++p) {
      std::memcpy(linesA + p * kFrameLine + 24, rHigh + p * kFrameChunk, sizeof(double) * kFrameChunk);
      std::memcpy(linesB + p * kFrameLine + 24, rHigh + (8 + p) * kFrameChunk, sizeof(double) * kFrameChunk);
    }
    storeResiduals(a.high, b.high, waitingPos, waitingCount, linesA, linesB);
    alignas(64) double highA[kFrameChunk], highB[kFrameChunk];
    kernels.decimateFrames(8, a.high.kernel, linesA, highA);
    kernels.decimateFrames(8, a.high.kernel, linesB, highB);
    for (int q = 0; q < waitingCount; ++q) {
      const int i = firstWaiting + q;
      finishFrame(i, (v2d{highA[q], highB[q]} - rStd[i]) * splat(frames[i].quality) + rStd[i]);
    }
    waitingCount = 0;
  };

  for (int i = 0; i < n; ++i) {
    const PendingFrame& f = frames[i];
    rStd[i] = v2d{decimatedA[i], decimatedB[i]};

    // The High path, unless neither lane's crossfade can let it change a bit.
    const bool mustRun = a.highReplay.mustRun(f.quality) || b.highReplay.mustRun(f.quality);
    if (!mustRun && a.highReplay.canSkip(f.feed[0], f.warmth, f.bite, rStd[i][0], f.quality) &&
        b.highReplay.canSkip(f.feed[1], f.warmth, f.bite, rStd[i][1], f.quality)) {
      flushHigh();
      a.highReplay.skip(a.high, f.feed[0], f.warmth, f.bite);
      b.highReplay.skip(b.high, f.feed[1], f.warmth, f.bite);
      finishFrame(i, rStd[i]);  // what the crossfade gives here, bit for bit
      continue;
    }
    a.highReplay.beforeStep(a.high, f.feed[0], f.warmth, f.bite);
    b.highReplay.beforeStep(b.high, f.feed[1], f.warmth, f.bite);
    const int pos = a.high.position;
    a.high.upHistory[pos] = f.feed[0];
    b.high.upHistory[pos] = f.feed[1];
    if (waitingCount == 0) {
      firstWaiting = i;
      waitingPos = pos;
    }
    advancePath(a.high, b.high);
    ++waitingCount;
  }
  flushHigh();
}

}  // namespace tovik
