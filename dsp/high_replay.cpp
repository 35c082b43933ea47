#include "dsp/high_replay.h"

namespace tovik {

void HighReplay::clear() {
  for (double& f : feeds) f = 0.0;
  for (double& w : warmth) w = 0.0;
  for (double& b : bite) b = 0.0;
  frames = 0;
  lag = 0;
  boundedRun = kFeedRing;
  silentRun = kFeedRing;
}

void HighReplay::catchUp(HighShaper& high) {
  if (lag == 0) return;
  constexpr int L = HighShaper::kLength;
  constexpr int F = HighShaper::kFactor;
  // back[i]: the feed of the frame i + 1 frames before the next one.
  double back[kMaxLag + 24];
  for (int i = 0; i < kMaxLag + 24; ++i) back[i] = feeds[(frames - 1u - static_cast<unsigned>(i)) % kFeedRing];
  const auto slot = [&](int distance) {
    const int j = (high.position - distance) % L;
    return j < 0 ? j + L : j;
  };

  // Frame d frames back wrote its phases at slot(F * d) + p. Of the oldest frame only the
  // last phase is still in the history; the others lie under the newest frame's phases.
  for (int d = lag; d >= 1; --d) {
    const int start = slot(F * d);
    const unsigned control = (frames - static_cast<unsigned>(d)) % kControlRing;
    for (int p = d == kMaxLag ? F - 1 : 0; p < F; ++p) {
      // The interpolator of the shaper's step: phase p's taps, ascending, meet the feeds
      // of this frame and the ones before it.
      double u = 0.0;
      for (int k = p, m = 0; k < L; k += F, ++m) u = u + interpolatorGain<F>(high.kernel, k) * back[d - 1 + m];
      const int j = start + p < L ? start + p : start + p - L;
      high.setResidual(j, curveResidual(u, warmth[control], bite[control], kTanhOffset));
    }
  }
  // The input history holds the last 24 feeds at their phase-0 slots, zeros elsewhere.
  for (double& v : high.upHistory) v = 0.0;
  for (int d = 1; d < kMaxLag; ++d) high.upHistory[slot(F * d)] = back[d - 1];
  lag = 0;
}

}  // namespace tovik
