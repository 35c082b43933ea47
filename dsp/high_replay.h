#pragma once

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
  bool canSkip(double feed, double warmth, double bite, double rStd, double quality) const;

  // Appends one frame; `skipped` says whether the High path stood still in it.
  void record(double feed, double warmth, double bite, bool skipped);

  // The High path's part of a frame in which it stands still: its position moves on.
  void skip(HighShaper& high, double feed, double warmth, double bite);
  // Before a frame in which the High path runs: catch up, then record the frame.
  void beforeStep(HighShaper& high, double feed, double warmth, double bite);

  // Recomputes the residuals of the skipped frames and the input history, so that `high`
  // is exactly as if it had run every recorded frame. Its position must already have
  // advanced through the skipped frames.
  void catchUp(HighShaper& high);
};

}  // namespace tovik
