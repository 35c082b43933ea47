#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/oversampled_shaper.h"

namespace tovik {

// Lets one channel's High path stand still while its residual cannot change a bit of the
// output, and brings it back exactly when it can.
//
// The High path's state after frame t depends only on the feeds of frames t-48..t and
// the Warmth/Bite values of frames t-24..t: upHistory holds the last 24 feeds, and the
// 193 residual slots hold frames t-23..t plus the last phase of frame t-24, each computed
// from 25 feeds. So recording feeds and controls per frame is enough to rebuild the state
// by recomputing at most the last 25 frames' residuals, however long the path was idle.
struct HighReplay {
  static constexpr int kFeedRing = 64;     // feeds of the replayed frames and 24 before them
  static constexpr int kControlRing = 32;  // Warmth/Bite of the replayed frames
  static constexpr int kMaxLag = 25;       // frames that fill all 193 residual slots
  static constexpr int kWindow = 49;       // frames whose feeds reach one decimated residual

  double feeds[kFeedRing];
  double warmth[kControlRing];
  double bite[kControlRing];
  std::uint32_t frames;     // frames recorded; ring slot of frame n is n mod ring size
  std::int32_t lag;         // newest frames the High path skipped, at most kMaxLag
  std::int32_t boundedRun;  // newest frames with a bounded feed and Warmth/Bite in [0, 1]
  std::int32_t silentRun;   // newest frames with a zero feed

  // The state right after a reset: every earlier feed counts as a bounded zero.
  void clear();

  // True if the crossfade (rHigh - rStd) * quality + rStd gives rStd bit for bit whatever
  // the High path would return this frame. Called before record() with this frame's values.
  bool canSkip(double feed, double w, double b, double rStd, double quality) const {
    const double q = std::fabs(quality);
    const double r = std::fabs(rStd);
    bool absorbed;
    if (r >= kMinNormal) {
      // A normal rStd absorbs the product unchanged; quality 0 is the common case of this.
      absorbed = q * kProductScale < r;
    } else if (std::signbit(rStd) || r != 0.0) {
      // A -0 (which the decimator yields when a negative sum flushes to zero) takes the
      // product's sign, and that comes from rHigh.
      absorbed = false;
    } else {
      // rStd = +0 plus a zero of either sign is +0; a window of zero feeds makes rHigh +0
      // as well, so then any finite quality gives a zero product.
      absorbed = q == 0.0 || (q <= 1.0 && feed == 0.0 && silentRun >= kWindow - 1);
    }
    return absorbed && boundedRun >= kWindow - 1 && bounded(feed, w, b);
  }

  // True if canSkip() cannot hold this frame, whatever the Standard residual: Quality is
  // too far from 0 for any bounded residual to absorb the product, and no silence.
  bool mustRun(double quality) const {
    return !(std::fabs(quality) * kProductScale < kResidualBound) && silentRun < kWindow - 1;
  }

  // Appends one frame; `skipped` says whether the High path stood still in it.
  void record(double feed, double w, double b, bool skipped) {
    feeds[frames % kFeedRing] = feed;
    warmth[frames % kControlRing] = w;
    bite[frames % kControlRing] = b;
    ++frames;
    boundedRun = bounded(feed, w, b) ? std::min(boundedRun + 1, kFeedRing) : 0;
    silentRun = feed == 0.0 ? std::min(silentRun + 1, kFeedRing) : 0;
    lag = skipped ? std::min(lag + 1, kMaxLag) : 0;
  }

  // The High path's part of a frame in which it stands still: its position moves on.
  void skip(HighShaper& high, double feed, double w, double b) {
    high.position = (high.position + HighShaper::kFactor) % HighShaper::kLength;
    record(feed, w, b, true);
  }
  // Before a frame in which the High path runs: catch up, then record the frame.
  void beforeStep(HighShaper& high, double feed, double w, double b) {
    if (lag != 0) catchUp(high);
    record(feed, w, b, false);
  }

  // Recomputes the residuals of the skipped frames and the input history, so that `high`
  // is exactly as if it had run every recorded frame. Its position must already have
  // advanced through the skipped frames.
  void catchUp(HighShaper& high);

  // While every feed of the window stays within 2^16 and Warmth/Bite within [0, 1], both
  // paths' residuals stay below 2^20 in magnitude: an interpolator phase's absolute gain
  // is below 2.2, the curve's residual below 2|u| + 2.2, the decimator's absolute gain
  // below 1.8. Their difference is then finite and below 2^21.
  static constexpr double kFeedBound = 65536.0;
  static constexpr double kResidualBound = 0x1p20;
  // So |(rHigh - rStd) * quality| < 2^21 * |quality|, which is below a quarter of the
  // half-ulp of a normal rStd (|rStd| * 2^-56) when |quality| * 2^77 < |rStd|; 2^80 leaves
  // room for the rounding of the sums. Multiplying by a power of two is exact.
  static constexpr double kProductScale = 0x1p80;
  static constexpr double kMinNormal = 0x1p-1022;

  static bool bounded(double feed, double w, double b) {
    return std::fabs(feed) <= kFeedBound && w >= 0.0 && w <= 1.0 && b >= 0.0 && b <= 1.0;
  }
};

}  // namespace tovik
