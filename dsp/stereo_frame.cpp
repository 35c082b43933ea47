// Stereo fast path: both channels in step, their independent work several values per
// instruction. Every value is computed with exactly the operations of the per-channel path
// in the same order, so the results are identical bit for bit. What changes is the shape of
// the work:
//  - all phases of a path read the same real input samples (upHistory at pos - m*F), so
//    they are gathered once and the F interpolator sums run side by side, each in
//    ascending k in its own accumulator (High's in the widest vectors the CPU has);
//  - the curve of all phases and both channels: the math library's tanh and hypot back to
//    back, the arithmetic around them in the widest vectors the CPU has;
//  - the decimator needs only phase 0's residual: the later phases' residuals are stored
//    after it has read the slots they overwrite; its eight partial sums per channel run
//    in the widest vectors the CPU has;
//  - the High path stands still while neither lane's crossfade can let it change a bit.
#include "dsp/saturator_engine.h"

namespace tovik {

namespace {

using v2d = KernelPairs::v2d;

inline v2d splat(double x) { return v2d{x, x}; }
inline v2d pairAt(const double* left, const double* right, int j) { return v2d{left[j], right[j]}; }

// Interpolator sums of every phase of one path, for both channels. Phase p's sum runs
// over k = p + m*F in ascending m.
template <int F>
struct InterpolatorSums {
  static constexpr int L = OversampledShaper<F>::kLength;
  static constexpr int kTaps = (L - 1) / F + 1;  // phase 0 has one tap more than the others
  v2d u[F];

  InterpolatorSums(const double* left, const double* right, const v2d* gain, int pos) {
    // The real input samples, newest first: slots pos, pos - F, ... down to 0, then on
    // from the top after the wrap.
    v2d h[kTaps];
    const int direct = pos / F + 1;
    for (int m = 0; m < direct; ++m) h[m] = pairAt(left, right, pos - m * F);
    for (int m = direct; m < kTaps; ++m) h[m] = pairAt(left, right, pos - m * F + L);

    for (int p = 0; p < F; ++p) u[p] = splat(0.0);
    for (int m = 0; m < kTaps - 1; ++m) {
      for (int p = 0; p < F; ++p) u[p] = u[p] + gain[m * F + p] * h[m];
    }
    u[0] = u[0] + gain[(kTaps - 1) * F] * h[kTaps - 1];
  }
};

// One call of both channels' shapers of one path, given the curve's residuals of every
// phase (residuals[c * F + p]): stores them, decimates, advances the position.
template <int F>
v2d finishPath(OversampledShaper<F>& a, OversampledShaper<F>& b, const ShaperKernels& kernels,
               const double* taps, const double* residuals) {
  constexpr int L = OversampledShaper<F>::kLength;
  const int pos = a.position;
  a.setResidual(pos, residuals[0]);
  b.setResidual(pos, residuals[F]);
  double sums[2];
  kernels.decimate(a.residualHistory + pos + 1, b.residualHistory + pos + 1, L, taps, sums);
  const v2d out = {sums[0], sums[1]};
  for (int p = 1; p < F; ++p) {
    const int j = pos + p < L ? pos + p : pos + p - L;
    a.upHistory[j] = 0.0;  // the zero-stuffed slots
    b.upHistory[j] = 0.0;
    a.setResidual(j, residuals[p]);
    b.setResidual(j, residuals[F + p]);
  }
  const int next = pos + F < L ? pos + F : pos + F - L;
  a.position = next;
  b.position = next;
  return out;
}

}  // namespace

void KernelPairs::build(const ChannelState& ch) {
  for (int k = 0; k < StandardShaper::kLength; ++k) {
    standardGain[k] = splat(interpolatorGain<2>(ch.standard.kernel, k));
  }
  for (int k = 0; k < HighShaper::kLength; ++k) highGainRow[k] = interpolatorGain<8>(ch.high.kernel, k);
  decimatorTaps(ch.standard.kernel, StandardShaper::kLength, standardTaps);
  decimatorTaps(ch.high.kernel, HighShaper::kLength, highTaps);
}

void SaturatorEngine::stereoFrame(const double* input, double* output, double* alignedDry,
                                  double* processed, const FrameGains& g) {
  ChannelState& a = channelStates[0];
  ChannelState& b = channelStates[1];

  const v2d x = {input[0], input[1]};
  const v2d low = splat(1.0 - lowCoef) * x + splat(lowCoef) * v2d{a.lowState, b.lowState};
  a.lowState = low[0];
  b.lowState = low[1];
  const v2d bass = low * splat(smoothed[kSmBassProtect]);
  const v2d feed =
      ((((x - (low + low)) * splat(smoothed[kSmColor])) * splat(0.5) + x) - bass) * splat(g.driveGain);

  const double sWarmth = smoothed[kSmWarmth];
  const double sBite = smoothed[kSmBite];
  const double sQuality = smoothed[kSmQuality];
  // Write the feed and interpolate every phase; for the High path also catch up first.
  a.standard.upHistory[a.standard.position] = feed[0];
  b.standard.upHistory[a.standard.position] = feed[1];
  const InterpolatorSums<2> inStd(a.standard.upHistory, b.standard.upHistory, pairs_.standardGain,
                                  a.standard.position);
  const ShaperKernels& kernels = *kernels_;
  const auto interpolateHigh = [&](double* u) {
    a.highReplay.beforeStep(a.high, feed[0], sWarmth, sBite);
    b.highReplay.beforeStep(b.high, feed[1], sWarmth, sBite);
    constexpr int L = HighShaper::kLength;
    const int pos = a.high.position;
    a.high.upHistory[pos] = feed[0];
    b.high.upHistory[pos] = feed[1];
    // The real input samples, newest first: slots pos, pos - 8, ... wrapping once.
    double historyA[25], historyB[25];
    for (int m = 0; m < 25; ++m) {
      const int j = pos - 8 * m < 0 ? pos - 8 * m + L : pos - 8 * m;
      historyA[m] = a.high.upHistory[j];
      historyB[m] = b.high.upHistory[j];
    }
    kernels.interpolateHigh(pairs_.highGainRow, historyA, historyB, u);
  };
  // u[c * 2 + p] of the Standard path's phases p of channel c.
  const auto standardSums = [&](double* u) {
    u[0] = inStd.u[0][0];
    u[1] = inStd.u[1][0];
    u[2] = inStd.u[0][1];
    u[3] = inStd.u[1][1];
  };

  v2d residual;
  if (a.highReplay.mustRun(sQuality) || b.highReplay.mustRun(sQuality)) {
    // Quality well away from Standard: run the curve on all 20 values in one batch
    // (Standard's 2 phases of both channels, then High's 8), then decimate.
    alignas(64) double u[24] = {};
    standardSums(u);
    interpolateHigh(u + 4);
    alignas(64) double r[24];
    kernels.curve(u, 20, sWarmth, sBite, kTanhOffset, r);
    const v2d rStd = finishPath(a.standard, b.standard, kernels, pairs_.standardTaps, r);
    const v2d rHigh = finishPath(a.high, b.high, kernels, pairs_.highTaps, r + 4);
    residual = (rHigh - rStd) * splat(sQuality) + rStd;
  } else {
    // The Standard path first; the High path only if a lane's crossfade needs it.
    alignas(64) double uStd[8] = {};
    standardSums(uStd);
    alignas(64) double rs[8];
    kernels.curve(uStd, 4, sWarmth, sBite, kTanhOffset, rs);
    const v2d rStd = finishPath(a.standard, b.standard, kernels, pairs_.standardTaps, rs);
    if (a.highReplay.canSkip(feed[0], sWarmth, sBite, rStd[0], sQuality) &&
        b.highReplay.canSkip(feed[1], sWarmth, sBite, rStd[1], sQuality)) {
      a.highReplay.skip(a.high, feed[0], sWarmth, sBite);
      b.highReplay.skip(b.high, feed[1], sWarmth, sBite);
      residual = rStd;  // what the crossfade gives here, bit for bit
    } else {
      alignas(64) double uHigh[16];
      interpolateHigh(uHigh);
      alignas(64) double rh[16];
      kernels.curve(uHigh, 16, sWarmth, sBite, kTanhOffset, rh);
      const v2d rHigh = finishPath(a.high, b.high, kernels, pairs_.highTaps, rh);
      residual = (rHigh - rStd) * splat(sQuality) + rStd;
    }
  }

  const v2d linear = feed + bass;
  const int d = a.delayPos;
  const v2d linDelayed = {a.linearDelay[d], b.linearDelay[d]};
  a.linearDelay[d] = linear[0];
  b.linearDelay[d] = linear[1];
  const v2d dryAligned = {a.dryDelay[d], b.dryDelay[d]};
  a.dryDelay[d] = input[0];
  b.dryDelay[d] = input[1];
  a.delayPos = b.delayPos = (d + 1 == kLatencySamples) ? 0 : d + 1;

  const v2d blocked = (residual - v2d{a.dcIn, b.dcIn}) + splat(dcCoef) * v2d{a.dcOut, b.dcOut};
  a.dcIn = residual[0];
  b.dcIn = residual[1];
  a.dcOut = blocked[0];
  b.dcOut = blocked[1];

  const v2d wet = (blocked + linDelayed) * splat(g.autoGain);
  const v2d mixed = (wet - dryAligned) * splat(smoothed[kSmMix]) + dryAligned;
  const v2d leveled = mixed * splat(g.outputGain);
  const v2d proc = (leveled - dryAligned) * splat(smoothed[kSmActive]) + dryAligned;
  if (alignedDry) {
    alignedDry[0] = dryAligned[0];
    alignedDry[1] = dryAligned[1];
  }
  if (processed) {
    processed[0] = proc[0];
    processed[1] = proc[1];
  }
  const v2d out = proc - dryAligned * splat(deltaMix);
  output[0] = out[0];
  output[1] = out[1];
}

}  // namespace tovik
