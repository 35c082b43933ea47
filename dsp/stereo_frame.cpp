// Stereo fast path: both channels run in the two lanes of one SSE2 register. Every lane
// performs exactly the operations of the per-channel path in the same order, so the
// results are identical bit for bit; only the bookkeeping is shared.
#include "dsp/saturator_engine.h"

namespace tovik {

namespace {

typedef double v2d __attribute__((vector_size(16)));

inline v2d splat(double x) { return v2d{x, x}; }

inline v2d curveResidualPair(v2d u, double w, double b, double t0) {
  return v2d{curveResidual(u[0], w, b, t0), curveResidual(u[1], w, b, t0)};
}

// One step of both channels' shapers of the same path; positions are equal.
template <int F>
v2d stepPair(OversampledShaper<F>& a, OversampledShaper<F>& b, v2d feed, double w, double bite) {
  constexpr int L = OversampledShaper<F>::kLength;
  const double t0 = kTanhOffset;
  const double* kernel = a.kernel;  // both channels hold the same kernel
  int pos = a.position;
  v2d out = splat(0.0);
  for (int p = 0; p < F; ++p) {
    a.upHistory[pos] = (p == 0) ? feed[0] : 0.0;
    b.upHistory[pos] = (p == 0) ? feed[1] : 0.0;

    // Taps k = p, p + F, ... in ascending order; j = pos - k wraps once.
    v2d u = splat(0.0);
    int k = p;
    for (; k <= pos; k += F) {
      const int j = pos - k;
      u = u + splat(interpolatorGain<F>(kernel, k)) * v2d{a.upHistory[j], b.upHistory[j]};
    }
    for (; k < L; k += F) {
      const int j = pos - k + L;
      u = u + splat(interpolatorGain<F>(kernel, k)) * v2d{a.upHistory[j], b.upHistory[j]};
    }

    const v2d r = curveResidualPair(u, w, bite, t0);
    a.residualHistory[pos] = r[0];
    b.residualHistory[pos] = r[1];

    if (p == 0) {
      int kk = 0;
      for (; kk <= pos; ++kk) {
        const int j = pos - kk;
        out = out + v2d{a.residualHistory[j], b.residualHistory[j]} * splat(kernel[kk]);
      }
      for (; kk < L; ++kk) {
        const int j = pos - kk + L;
        out = out + v2d{a.residualHistory[j], b.residualHistory[j]} * splat(kernel[kk]);
      }
    }
    pos = (pos + 1 == L) ? 0 : pos + 1;
  }
  a.position = pos;
  b.position = pos;
  return out;
}

}  // namespace

void SaturatorEngine::stereoFrame(const double* input, double* output, double* alignedDry,
                                  double* processed, const FrameGains& g) {
  ChannelState& a = channelStates[0];
  ChannelState& b = channelStates[1];
  const double sColor = smoothed[kSmColor];
  const double sBass = smoothed[kSmBassProtect];
  const double sWarmth = smoothed[kSmWarmth];
  const double sBite = smoothed[kSmBite];

  const v2d x = {input[0], input[1]};
  const v2d lowState = splat(1.0 - lowCoef) * x + splat(lowCoef) * v2d{a.lowState, b.lowState};
  a.lowState = lowState[0];
  b.lowState = lowState[1];
  const v2d low = lowState;
  const v2d bass = low * splat(sBass);
  const v2d feed = ((((x - (low + low)) * splat(sColor)) * splat(0.5) + x) - bass) * splat(g.driveGain);

  const v2d rStd = stepPair(a.standard, b.standard, feed, sWarmth, sBite);
  const v2d rHigh = stepPair(a.high, b.high, feed, sWarmth, sBite);
  const v2d linear = feed + bass;

  const int d = a.delayPos;
  const v2d linDelayed = {a.linearDelay[d], b.linearDelay[d]};
  a.linearDelay[d] = linear[0];
  b.linearDelay[d] = linear[1];
  const v2d dryAligned = {a.dryDelay[d], b.dryDelay[d]};
  a.dryDelay[d] = input[0];
  b.dryDelay[d] = input[1];
  const int next = (d + 1 == kLatencySamples) ? 0 : d + 1;
  a.delayPos = next;
  b.delayPos = next;

  const v2d residual = (rHigh - rStd) * splat(smoothed[kSmQuality]) + rStd;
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
