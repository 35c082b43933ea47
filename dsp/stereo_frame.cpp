// Stereo fast path: both channels run in the two lanes of one SSE2 register. Every value
// is computed with exactly the operations of the per-channel path in the same order, so
// the results are identical bit for bit. What changes is the shape of the work:
//  - all phases of a path read the same real input samples (upHistory at pos - m*F), so
//    they are gathered once and the F interpolator sums run side by side, each in
//    ascending k in its own accumulator;
//  - the curve's library calls of all phases run back to back, independent of each
//    other, with the arithmetic around them two values per vector operation;
//  - the decimator needs only phase 0's residual: the later phases' residuals are stored
//    after it has read the slots they overwrite;
//  - the High path stands still while neither lane's crossfade can let it change a bit.
#include <cmath>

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

// The decimator's sum over k = 0..L-1 in ascending order. Tap k reads slot pos - k: the
// history backwards from pos, wrapping once from 0 to L - 1.
template <int F>
v2d decimate(const double* left, const double* right, const v2d* kernel, int pos) {
  constexpr int L = OversampledShaper<F>::kLength;
  v2d acc = splat(0.0);
  int k = 0;
#pragma GCC unroll 8
  for (; k <= pos; ++k) acc = acc + pairAt(left, right, pos - k) * kernel[k];
#pragma GCC unroll 8
  for (; k < L; ++k) acc = acc + pairAt(left, right, pos - k + L) * kernel[k];
  return acc;
}

// The curve's residual for N values (N even): every tanh, then every hypot, so that the
// library calls are independent of each other; the arithmetic between runs two values
// per vector operation.
template <int N>
void curveResiduals(const double (&u)[N], double w, double bite, double t0, double (&r)[N]) {
  static_assert(N % 2 == 0);
  double t[N];
  for (int q = 0; q < N; ++q) t[q] = std::tanh(u[q] + 0.18);
  double s1[N];
  for (int q = 0; q < N; q += 2) {
    const v2d v = (v2d{t[q], t[q + 1]} - splat(t0)) * splat(w) + splat(1.0 - w) * v2d{u[q], u[q + 1]};
    s1[q] = v[0];
    s1[q + 1] = v[1];
  }
  double h[N];
  for (int q = 0; q < N; ++q) h[q] = std::hypot(1.0, s1[q]);
  for (int q = 0; q < N; q += 2) {
    const v2d s = {s1[q], s1[q + 1]};
    const v2d v = ((s / v2d{h[q], h[q + 1]}) * splat(bite) + s * splat(1.0 - bite)) - v2d{u[q], u[q + 1]};
    r[q] = v[0];
    r[q + 1] = v[1];
  }
}

// One call of both channels' shapers of one path, given the curve's residuals of every
// phase (lane pairs, phase order): stores them, decimates, advances the position.
template <int F>
v2d finishPath(OversampledShaper<F>& a, OversampledShaper<F>& b, const v2d* kernel,
               const double* residuals) {
  constexpr int L = OversampledShaper<F>::kLength;
  const int pos = a.position;
  a.residualHistory[pos] = residuals[0];
  b.residualHistory[pos] = residuals[1];
  const v2d out = decimate<F>(a.residualHistory, b.residualHistory, kernel, pos);
  for (int p = 1; p < F; ++p) {
    const int j = pos + p < L ? pos + p : pos + p - L;
    a.upHistory[j] = 0.0;  // the zero-stuffed slots
    b.upHistory[j] = 0.0;
    a.residualHistory[j] = residuals[2 * p];
    b.residualHistory[j] = residuals[2 * p + 1];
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
    standardKernel[k] = splat(ch.standard.kernel[k]);
  }
  for (int k = 0; k < HighShaper::kLength; ++k) {
    highGain[k] = splat(interpolatorGain<8>(ch.high.kernel, k));
    highKernel[k] = splat(ch.high.kernel[k]);
  }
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
  const auto interpolateHigh = [&](double* u) {
    a.highReplay.beforeStep(a.high, feed[0], sWarmth, sBite);
    b.highReplay.beforeStep(b.high, feed[1], sWarmth, sBite);
    a.high.upHistory[a.high.position] = feed[0];
    b.high.upHistory[a.high.position] = feed[1];
    const InterpolatorSums<8> inHigh(a.high.upHistory, b.high.upHistory, pairs_.highGain, a.high.position);
    for (int p = 0; p < 8; ++p) {
      u[2 * p] = inHigh.u[p][0];
      u[2 * p + 1] = inHigh.u[p][1];
    }
  };

  v2d residual;
  if (a.highReplay.mustRun(sQuality) || b.highReplay.mustRun(sQuality)) {
    // Quality well away from Standard: run the curve on all 20 values in one batch
    // (Standard phases 0..1, then High phases 0..7, two lanes each), then decimate.
    double u[20] = {inStd.u[0][0], inStd.u[0][1], inStd.u[1][0], inStd.u[1][1]};
    interpolateHigh(u + 4);
    double r[20];
    curveResiduals(u, sWarmth, sBite, kTanhOffset, r);
    const v2d rStd = finishPath(a.standard, b.standard, pairs_.standardKernel, r);
    const v2d rHigh = finishPath(a.high, b.high, pairs_.highKernel, r + 4);
    residual = (rHigh - rStd) * splat(sQuality) + rStd;
  } else {
    // The Standard path first; the High path only if a lane's crossfade needs it.
    const double uStd[4] = {inStd.u[0][0], inStd.u[0][1], inStd.u[1][0], inStd.u[1][1]};
    double rs[4];
    curveResiduals(uStd, sWarmth, sBite, kTanhOffset, rs);
    const v2d rStd = finishPath(a.standard, b.standard, pairs_.standardKernel, rs);
    if (a.highReplay.canSkip(feed[0], sWarmth, sBite, rStd[0], sQuality) &&
        b.highReplay.canSkip(feed[1], sWarmth, sBite, rStd[1], sQuality)) {
      a.highReplay.skip(a.high, feed[0], sWarmth, sBite);
      b.highReplay.skip(b.high, feed[1], sWarmth, sBite);
      residual = rStd;  // what the crossfade gives here, bit for bit
    } else {
      double uHigh[16];
      interpolateHigh(uHigh);
      double rh[16];
      curveResiduals(uHigh, sWarmth, sBite, kTanhOffset, rh);
      const v2d rHigh = finishPath(a.high, b.high, pairs_.highKernel, rh);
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
