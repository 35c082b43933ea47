// Stereo fast path. Both channels run in the two lanes of one SSE2 register, and every
// value is computed with exactly the operations of the per-channel path in the same
// order, so the results are identical bit for bit. Only the schedule differs:
//  - all phases of a path read the same real input samples (upHistory at pos - m*F), so
//    the F interpolator sums run side by side, each in ascending k in its own accumulator;
//  - a frame is split in two stages. Stage A (smoothers, feed, interpolators, curve) of
//    frame i+1 does not depend on stage B (decimators, delay lines, blends) of frame i,
//    so B's long serial decimator sums are cut into slices placed between A's
//    latency-bound library calls. Residuals that A computes are written to the history
//    only in B, after the decimator has read the slots they overwrite.
#include <cmath>

#include "dsp/saturator_engine.h"

namespace tovik {

namespace {

using v2d = KernelPairs::v2d;

inline v2d splat(double x) { return v2d{x, x}; }
inline v2d pairAt(const double* left, const double* right, int j) { return v2d{left[j], right[j]}; }

// Interpolator sums of one path for both channels: phase p's sum runs over k = p + m*F
// in ascending m; steps over m for phases 1..F-1 can be taken a few at a time.
template <int F>
struct InterpolatorSums {
  static constexpr int L = OversampledShaper<F>::kLength;
  static constexpr int kTaps = (L - 1) / F + 1;  // phase 0 has one tap more than the others
  const v2d* gain;
  v2d h[kTaps];  // the real input samples, newest first: upHistory at pos - m*F
  v2d u[F] = {};
  int m = 0;

  InterpolatorSums(const double* left, const double* right, const v2d* g, int pos) : gain(g) {
    int j = pos;
    for (int mm = 0; mm < kTaps; ++mm) {
      h[mm] = pairAt(left, right, j);
      j -= F;
      if (j < 0) j += L;
    }
  }
  void phaseZero() {
    v2d acc = u[0];
    for (int mm = 0; mm < kTaps; ++mm) acc = acc + gain[mm * F] * h[mm];
    u[0] = acc;
  }
  template <int S>
  void advanceRest() {
    v2d acc[F - 1];
    for (int p = 1; p < F; ++p) acc[p - 1] = u[p];
#pragma GCC unroll 8
    for (int step = 0; step < S; ++step) {
      if (m >= kTaps - 1) break;
      for (int p = 1; p < F; ++p) acc[p - 1] = acc[p - 1] + gain[m * F + p] * h[m];
      ++m;
    }
    for (int p = 1; p < F; ++p) u[p] = acc[p - 1];
  }
};

// The decimator's ascending-k sum of one path, advanced a few taps at a time. Tap k reads
// slot pos - k, i.e. the history backwards from pos, wrapping once from 0 to L - 1.
template <int F>
struct DecimatorSum {
  static constexpr int L = OversampledShaper<F>::kLength;
  const double* left;
  const double* right;
  const v2d* kernel;
  int j;  // slot of the next tap
  int k = 0;
  v2d acc = {0.0, 0.0};

  DecimatorSum(const double* l, const double* r, const v2d* kern, int pos)
      : left(l), right(r), kernel(kern), j(pos) {}

  void tap() {
    acc = acc + pairAt(left, right, j) * kernel[k];
    ++k;
    j = (j == 0) ? L - 1 : j - 1;
  }
  // Exactly N taps (or what is left), unrolled when the slice does not wrap.
  template <int N>
  void advance() {
    if (k + N <= L && j >= N - 1) {
      const double* l = left + j;
      const double* r = right + j;
      const v2d* kern = kernel + k;
#pragma GCC unroll 16
      for (int t = 0; t < N; ++t) acc = acc + v2d{l[-t], r[-t]} * kern[t];
      k += N;
      j -= N;
      if (j < 0) j += L;
      return;
    }
    for (int t = 0; t < N && k < L; ++t) tap();
  }
  void finish() {
    while (k + 8 <= L) advance<8>();
    while (k < L) tap();
  }
};

// The curve for N values, in two passes so that the library calls of different values are
// independent and can overlap; the arithmetic around them runs two values per vector op.
// `between` runs after every library call: filter work to overlap with it.
template <int N, class Work>
void curveResiduals(const double (&u)[N], double w, double bite, double t0, double (&r)[N], Work&& between) {
  static_assert(N % 2 == 0);
  double t[N];
  for (int q = 0; q < N; ++q) {
    t[q] = std::tanh(u[q] + 0.18);
    between();
  }
  double s1[N];
  for (int q = 0; q < N; q += 2) {
    const v2d v = (v2d{t[q], t[q + 1]} - splat(t0)) * splat(w) + splat(1.0 - w) * v2d{u[q], u[q + 1]};
    s1[q] = v[0];
    s1[q + 1] = v[1];
  }
  double h[N];
  for (int q = 0; q < N; ++q) {
    h[q] = std::hypot(1.0, s1[q]);
    between();
  }
  for (int q = 0; q < N; q += 2) {
    const v2d s = {s1[q], s1[q + 1]};
    const v2d v = ((s / v2d{h[q], h[q + 1]}) * splat(bite) + s * splat(1.0 - bite)) - v2d{u[q], u[q + 1]};
    r[q] = v[0];
    r[q + 1] = v[1];
  }
}

// Decimators of one frame in flight.
struct Decimators {
  DecimatorSum<2> standard;
  DecimatorSum<8> high;
  int calls = 0;
  // Called after each of stage A's 40 library calls: ten High taps after every second
  // call, and the short Standard sum in one piece half-way.
  void slice() {
    ++calls;
    if (calls & 1) return;
    high.advance<10>();
    if (calls == 20) standard.finish();
  }
};

}  // namespace

// Everything of one frame up to its residuals (stage A).
struct SaturatorEngine::StereoStageA {
  v2d x, feed, bass;
  FrameGains g;
  double sMix, sActive, sQuality, deltaMix;
  int posStd, posHigh;
  double r0[4];       // phase 0: Standard L, R, High L, R
  double rLater[16];  // Standard phase 1 L, R, then High phases 1..7 L, R
};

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

template <class Work>
void SaturatorEngine::stereoStageA(double inL, double inR, StereoStageA& s, Work&& between) {
  ChannelState& a = channelStates[0];
  ChannelState& b = channelStates[1];
  FrameGains g = advanceControls();
  g.driveGain = driveCache_.get(g.driveExponent);
  g.outputGain = outputCache_.get(g.outputExponent);
  g.autoGain = autoCache_.get(g.autoExponent);
  s.g = g;
  s.sMix = smoothed[kSmMix];
  s.sActive = smoothed[kSmActive];
  s.sQuality = smoothed[kSmQuality];
  s.deltaMix = deltaMix;
  const double w = smoothed[kSmWarmth];
  const double bite = smoothed[kSmBite];
  const double t0 = kTanhOffset;

  const v2d x = {inL, inR};
  const v2d low = splat(1.0 - lowCoef) * x + splat(lowCoef) * v2d{a.lowState, b.lowState};
  a.lowState = low[0];
  b.lowState = low[1];
  const v2d bass = low * splat(smoothed[kSmBassProtect]);
  const v2d feed =
      ((((x - (low + low)) * splat(smoothed[kSmColor])) * splat(0.5) + x) - bass) * splat(g.driveGain);
  s.x = x;
  s.bass = bass;
  s.feed = feed;

  const int posStd = a.standard.position;
  const int posHigh = a.high.position;
  s.posStd = posStd;
  s.posHigh = posHigh;
  a.standard.upHistory[posStd] = feed[0];
  b.standard.upHistory[posStd] = feed[1];
  a.high.upHistory[posHigh] = feed[0];
  b.high.upHistory[posHigh] = feed[1];

  InterpolatorSums<2> inStd{a.standard.upHistory, b.standard.upHistory, pairs_.standardGain, posStd};
  InterpolatorSums<8> inHigh{a.high.upHistory, b.high.upHistory, pairs_.highGain, posHigh};
  inStd.phaseZero();
  inStd.advanceRest<InterpolatorSums<2>::kTaps>();
  inHigh.phaseZero();

  const double u0[4] = {inStd.u[0][0], inStd.u[0][1], inHigh.u[0][0], inHigh.u[0][1]};
  curveResiduals(u0, w, bite, t0, s.r0, [&] {
    inHigh.advanceRest<3>();
    between();
  });
  inHigh.advanceRest<InterpolatorSums<8>::kTaps>();

  double u[16];
  u[0] = inStd.u[1][0];
  u[1] = inStd.u[1][1];
  for (int p = 1; p < 8; ++p) {
    u[2 * p] = inHigh.u[p][0];
    u[2 * p + 1] = inHigh.u[p][1];
  }
  curveResiduals(u, w, bite, t0, s.rLater, between);

  // The zero-stuffed slots: phase 0 above still read the oldest sample in the first one.
  for (int p = 1; p < 2; ++p) {
    const int j = posStd + p < StandardShaper::kLength ? posStd + p : posStd + p - StandardShaper::kLength;
    a.standard.upHistory[j] = 0.0;
    b.standard.upHistory[j] = 0.0;
  }
  for (int p = 1; p < 8; ++p) {
    const int j = posHigh + p < HighShaper::kLength ? posHigh + p : posHigh + p - HighShaper::kLength;
    a.high.upHistory[j] = 0.0;
    b.high.upHistory[j] = 0.0;
  }
  const int nextStd = posStd + 2 < StandardShaper::kLength ? posStd + 2 : posStd + 2 - StandardShaper::kLength;
  const int nextHigh = posHigh + 8 < HighShaper::kLength ? posHigh + 8 : posHigh + 8 - HighShaper::kLength;
  a.standard.position = b.standard.position = nextStd;
  a.high.position = b.high.position = nextHigh;
}

void SaturatorEngine::processStereoRun(const double* inL, const double* inR, int n, StereoSink sink,
                                       void* sinkContext) {
  if (n <= 0) return;
  ChannelState& a = channelStates[0];
  ChannelState& b = channelStates[1];
  StereoStageA stages[2];
  auto noWork = [] {};
  stereoStageA(inL[0], inR[0], stages[0], noWork);

  for (int i = 0; i < n; ++i) {
    StereoStageA& s = stages[i & 1];
    a.standard.residualHistory[s.posStd] = s.r0[0];
    b.standard.residualHistory[s.posStd] = s.r0[1];
    a.high.residualHistory[s.posHigh] = s.r0[2];
    b.high.residualHistory[s.posHigh] = s.r0[3];

    Decimators dec{{a.standard.residualHistory, b.standard.residualHistory, pairs_.standardKernel, s.posStd},
                   {a.high.residualHistory, b.high.residualHistory, pairs_.highKernel, s.posHigh}};
    if (i + 1 < n) stereoStageA(inL[i + 1], inR[i + 1], stages[(i + 1) & 1], [&] { dec.slice(); });
    dec.high.finish();
    dec.standard.finish();

    // Later phases' residuals, now that the decimators have read the old values.
    {
      const int j = s.posStd + 1 < StandardShaper::kLength ? s.posStd + 1 : 0;
      a.standard.residualHistory[j] = s.rLater[0];
      b.standard.residualHistory[j] = s.rLater[1];
    }
    for (int p = 1; p < 8; ++p) {
      const int j = s.posHigh + p < HighShaper::kLength ? s.posHigh + p : s.posHigh + p - HighShaper::kLength;
      a.high.residualHistory[j] = s.rLater[2 * p];
      b.high.residualHistory[j] = s.rLater[2 * p + 1];
    }

    const v2d rStd = dec.standard.acc;
    const v2d rHigh = dec.high.acc;
    const v2d linear = s.feed + s.bass;

    const int d = a.delayPos;
    const v2d linDelayed = {a.linearDelay[d], b.linearDelay[d]};
    a.linearDelay[d] = linear[0];
    b.linearDelay[d] = linear[1];
    const v2d dryAligned = {a.dryDelay[d], b.dryDelay[d]};
    a.dryDelay[d] = s.x[0];
    b.dryDelay[d] = s.x[1];
    a.delayPos = b.delayPos = (d + 1 == kLatencySamples) ? 0 : d + 1;

    const v2d residual = (rHigh - rStd) * splat(s.sQuality) + rStd;
    const v2d blocked = (residual - v2d{a.dcIn, b.dcIn}) + splat(dcCoef) * v2d{a.dcOut, b.dcOut};
    a.dcIn = residual[0];
    b.dcIn = residual[1];
    a.dcOut = blocked[0];
    b.dcOut = blocked[1];

    const v2d wet = (blocked + linDelayed) * splat(s.g.autoGain);
    const v2d mixed = (wet - dryAligned) * splat(s.sMix) + dryAligned;
    const v2d leveled = mixed * splat(s.g.outputGain);
    const v2d proc = (leveled - dryAligned) * splat(s.sActive) + dryAligned;
    const v2d out = proc - dryAligned * splat(s.deltaMix);

    const double outPair[2] = {out[0], out[1]};
    const double dryPair[2] = {dryAligned[0], dryAligned[1]};
    const double procPair[2] = {proc[0], proc[1]};
    sink(sinkContext, i, outPair, dryPair, procPair);
  }
}

}  // namespace tovik
