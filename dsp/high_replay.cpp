#include "dsp/high_replay.h"

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {

// While every feed of the window stays within 2^16 and Warmth/Bite within [0, 1], both
// paths' residuals stay below 2^20 in magnitude: an interpolator phase's absolute gain is
// below 2.2, the curve's residual below 2|u| + 2.2, the decimator's absolute gain below 1.8.
// Their difference is then finite and below 2^21.
constexpr double kFeedBound = 65536.0;
// So |(rHigh - rStd) * quality| < 2^21 * |quality|, which is below a quarter of the half-ulp
// of a normal rStd (|rStd| * 2^-56) when |quality| * 2^77 < |rStd|; 2^80 leaves room for
// the rounding of the sums. Multiplying by a power of two is exact.
constexpr double kProductScale = 0x1p80;
constexpr double kMinNormal = 0x1p-1022;

bool bounded(double feed, double warmth, double bite) {
  return std::fabs(feed) <= kFeedBound && warmth >= 0.0 && warmth <= 1.0 && bite >= 0.0 && bite <= 1.0;
}

}  // namespace

void HighReplay::clear() {
  for (double& f : feeds) f = 0.0;
  for (double& w : warmth) w = 0.0;
  for (double& b : bite) b = 0.0;
  frames = 0;
  lag = 0;
  boundedRun = kFeedRing;
  silentRun = kFeedRing;
}

bool HighReplay::canSkip(double feed, double w, double b, double rStd, double quality) const {
  if (boundedRun < kWindow - 1 || !bounded(feed, w, b)) return false;
  const double q = std::fabs(quality);
  const double r = std::fabs(rStd);
  // A normal rStd absorbs the product unchanged; quality 0 is the common case of this.
  if (r >= kMinNormal) return q * kProductScale < r;
  // rStd = +0 plus a zero of either sign is +0. A -0 (which the decimator yields when a
  // negative sum flushes to zero) takes the product's sign, and that comes from rHigh.
  if (std::signbit(rStd) || r != 0.0) return false;
  if (q == 0.0) return true;
  // A window of zero feeds makes rHigh +0 as well, so the product is a zero.
  return q <= 1.0 && feed == 0.0 && silentRun >= kWindow - 1;
}

void HighReplay::record(double feed, double w, double b, bool skipped) {
  feeds[frames % kFeedRing] = feed;
  warmth[frames % kControlRing] = w;
  bite[frames % kControlRing] = b;
  ++frames;
  boundedRun = bounded(feed, w, b) ? std::min(boundedRun + 1, kFeedRing) : 0;
  silentRun = feed == 0.0 ? std::min(silentRun + 1, kFeedRing) : 0;
  lag = skipped ? std::min(lag + 1, kMaxLag) : 0;
}

void HighReplay::skip(HighShaper& high, double feed, double w, double b) {
  high.position = (high.position + HighShaper::kFactor) % HighShaper::kLength;
  record(feed, w, b, true);
}

void HighReplay::beforeStep(HighShaper& high, double feed, double w, double b) {
  catchUp(high);
  record(feed, w, b, false);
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
      high.residualHistory[j] = curveResidual(u, warmth[control], bite[control], kTanhOffset);
    }
  }
  // The input history holds the last 24 feeds at their phase-0 slots, zeros elsewhere.
  for (double& v : high.upHistory) v = 0.0;
  for (int d = 1; d < kMaxLag; ++d) high.upHistory[slot(F * d)] = back[d - 1];
  lag = 0;
}

}  // namespace tovik
