/*
 * Checks a channel's stored signal state for NaN or infinity and zeroes that state when one is
 * found. healChannels walks at most two channels, tests each with channelStateFinite and, on
 * failure, clears it with clearChannelSignal. The test adds x - x over every stored value, so a
 * single non-finite value makes the total NaN.
 */
#include "dsp/channel_heal.h"

namespace tovik {
namespace {

// x - x is +0 for every finite x and NaN for a NaN or an infinity; four running sums keep
// the additions independent of one another.
double nonFiniteSum(const double* v, int n) {
  double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    a0 += v[i] - v[i];
    a1 += v[i + 1] - v[i + 1];
    a2 += v[i + 2] - v[i + 2];
    a3 += v[i + 3] - v[i + 3];
  }
  // Picks up the values left over when n is not a multiple of four; the three scalars run only
  // here.
  for (; i < n; ++i) a0 += v[i] - v[i];
  return (a0 + a1) + (a2 + a3);
}

template <class Shaper>
double shaperSum(const Shaper& s) {
  return nonFiniteSum(s.upHistory, Shaper::kLength) + nonFiniteSum(s.residualHistory, 2 * Shaper::kLength);
}

template <class Shaper>
void clearShaper(Shaper& s) {
  for (double& v : s.upHistory) v = 0.0;
  for (double& v : s.residualHistory) v = 0.0;
}

}  // namespace

bool channelStateFinite(const ChannelState& ch) {
  const double scalars[3] = {ch.lowState, ch.dcIn, ch.dcOut};
  const double sum = nonFiniteSum(scalars, 3) + nonFiniteSum(ch.dryDelay, kLatencySamples) +
                     nonFiniteSum(ch.linearDelay, kLatencySamples) + shaperSum(ch.standard) +
                     shaperSum(ch.high) + nonFiniteSum(ch.highReplay.feeds, HighReplay::kFeedRing);
  // NaN never compares equal, so one bad value anywhere makes this false.
  return sum == 0.0;
}

void clearChannelSignal(ChannelState& ch) {
  clearShaper(ch.standard);
  clearShaper(ch.high);
  for (int i = 0; i < kLatencySamples; ++i) {
    ch.dryDelay[i] = 0.0;
    ch.linearDelay[i] = 0.0;
  }
  ch.lowState = 0.0;
  ch.dcIn = 0.0;
  ch.dcOut = 0.0;
  ch.highReplay.clear();
}

unsigned healChannels(SaturatorEngine& engine, int channelCount) {
  unsigned cleared = 0;
  // Only channels 0 and 1 are examined, whatever channelCount says; a zero or negative count
  // returns 0.
  for (int c = 0; c < channelCount && c < 2; ++c) {
    if (channelStateFinite(engine.channelStates[c])) continue;
    clearChannelSignal(engine.channelStates[c]);
    // Bit c marks channel c as cleared: only channel 1 bad returns 2, both bad return 3.
    cleared |= 1u << c;
  }
  return cleared;
}

}  // namespace tovik
