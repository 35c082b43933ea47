// The High path may stand still only where its residual cannot change a bit of the
// crossfade (rHigh - rStd) * quality + rStd. Both paths run here on the same feeds, so
// every decision is checked against what the High path really returns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "dsp/high_replay.h"
#include "dsp/processing_frame.h"

namespace tovik {
namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Feeds {
  const char* name;
  double amplitude;
  bool silentGaps;  // stretches of +0 and -0 feeds between the signal
};

TEST(HighReplay, StandsStillOnlyWhereTheHighResidualCannotChangeABit) {
  const Feeds feeds[] = {
      {"audio", 2.0, true},
      // Feeds so large that one path's filters overflow while the other's do not.
      {"near overflow", 1.6e308, false},
      {"large", 1e12, false},
      // Residuals near the smallest normal numbers, where the filters' sums flush to zero.
      {"near underflow", 1e-300, true},
  };
  const double qualities[] = {0.0, -0.0, 1e-300, 1e-22, 0.25, 1.0};
  DenormalGuard guard;
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  long skipped = 0, highMattered = 0;

  for (const Feeds& f : feeds) {
    for (double quality : qualities) {
      for (int run = 0; run < 4; ++run) {
        auto standard = std::make_unique<StandardShaper>();
        auto high = std::make_unique<HighShaper>();
        auto replay = std::make_unique<HighReplay>();
        standard->initialise();
        high->initialise();
        replay->clear();
        const double warmth = run == 0 ? 0.0 : unit(rng);
        const double bite = run == 1 ? 0.0 : unit(rng);
        for (int i = 0; i < 600; ++i) {
          const bool gap = f.silentGaps && (i / 100) % 2 == 1;
          const double feed = gap ? (i % 3 == 0 ? -0.0 : 0.0) : (2.0 * unit(rng) - 1.0) * f.amplitude;
          const double rStd = standard->step(feed, warmth, bite);
          const double rHigh = high->step(feed, warmth, bite);
          const double crossfade = (rHigh - rStd) * quality + rStd;
          const bool matters = !sameBits(crossfade, rStd);
          // Where Quality (almost) selects Standard, only overflow makes rHigh matter.
          if (matters && std::fabs(quality) < 1e-20) ++highMattered;
          if (replay->canSkip(feed, warmth, bite, rStd, quality)) {
            ++skipped;
            ASSERT_FALSE(matters) << f.name << " quality " << quality << " run " << run << " frame " << i
                                  << ": rStd " << rStd << " rHigh " << rHigh;
          }
          replay->record(feed, warmth, bite, false);
        }
      }
    }
  }
  // Both kinds of frame must have occurred, or the check above proves little.
  EXPECT_GT(skipped, 10000);
  EXPECT_GT(highMattered, 100);
}

}  // namespace
}  // namespace tovik
