/*
 * Implements the saturator engine. Once per frame, the controls smooth the ten parameter targets,
 * ramp DELTA and turn decibels into powers of ten. Each channel then drives a colour- and
 * bass-shaped signal through the Standard and High shapers and crossfades their residuals by
 * Quality. The result is DC-blocked, the linear part delayed by kLatencySamples is added back, and
 * the sum is mixed against the equally delayed dry signal. The Fast entry points match
 * processSample bit for bit while caching powers, skipping settled control updates, letting High
 * stand still and sending in-step stereo frames to stereoFrames.
 */
#include "dsp/saturator_engine.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "dsp/math/coefficient_functions.h"
#include "dsp/vector_path_choice.h"

namespace tovik {

namespace {

// exp(-2*pi*160 / sr) and exp(-2*pi*5 / sr), with the products written out.
constexpr double kMinusTwoPiLow = -1005.3096491487338;
constexpr double kMinusTwoPiDc = -31.41592653589793;

}  // namespace

// The slots follow EngineParams order, so targets[k] and smoothed[k] always pair up in
// advanceControls.
void smoothTargets(const EngineParams& p, double out[10]) {
  out[kSmDrive] = p.driveDb;
  out[kSmWarmth] = p.warmth;
  out[kSmBite] = p.bite;
  out[kSmColor] = p.color;
  out[kSmBassProtect] = p.bassProtect;
  out[kSmMix] = p.mix;
  out[kSmOutput] = p.outputLevelDb;
  out[kSmAuto] = p.autoComp;
  out[kSmActive] = p.active;
  out[kSmQuality] = p.quality;
}

void ChannelState::initialise() {
  standard.initialise();
  high.initialise();
  for (int i = 0; i < kLatencySamples; ++i) {
    dryDelay[i] = 0.0;
    linearDelay[i] = 0.0;
  }
  delayPos = 0;
  lowState = 0.0;
  dcIn = 0.0;
  dcOut = 0.0;
  highReplay.clear();
}

SaturatorEngine::SaturatorEngine() {
  useVectorPath(chosenVectorPath());
  params = EngineParams{};  // all 0 but Mix and Active at 1
  // Approximate 48 kHz values until the first prepare().
  lowCoef = 0.98;
  smoothCoef = 0.001;
  deltaStep = 0.004;
  dcCoef = 0.999;
  reset();
}

void SaturatorEngine::useVectorPath(VectorPath wanted) {
  kernels_ = &shaperKernels(wanted);
  // path_ is read back from the table actually returned rather than copied from wanted, so
  // vectorPath() names the kernels in use.
  path_ = kernels_ == &avx512ShaperKernels() ? VectorPath::kAvx512
          : kernels_ == &avx2ShaperKernels() ? VectorPath::kAvx2
          : kernels_ == &sse2ShaperKernels() ? VectorPath::kSse2
                                             : VectorPath::kScalar;
}

void SaturatorEngine::prepare(double sampleRate, const EngineParams& start) {
  // At 48 kHz lowCoef is exp(-0.020944), about 0.9793, and dcCoef is exp(-0.000654), about
  // 0.99935. smoothCoef is about 0.00104, a 20 ms one-pole. deltaStep is 1/240, so DELTA fades
  // fully in 240 frames.
  lowCoef = math::exp(kMinusTwoPiLow / sampleRate);
  smoothCoef = 1.0 - math::exp(-1.0 / (sampleRate * 0.02));
  deltaStep = 1.0 / (sampleRate * 0.005);
  dcCoef = math::exp(kMinusTwoPiDc / sampleRate);
  // reset() puts the smoothers back to their reset values, so it must come before they are set to
  // start. Otherwise the first frames would ramp from the reset values.
  reset();
  params = start;
  params.deltaTarget = 0.0;  // DELTA always ramps in from the dry-free output
  smoothTargets(params, smoothed);
}

void SaturatorEngine::reset() {
  for (ChannelState& ch : channelStates) ch.initialise();
  pairs_.build(channelStates[0]);
  for (double& s : smoothed) s = 0.0;
  smoothed[kSmMix] = 1.0;
  smoothed[kSmActive] = 1.0;
  deltaMix = 0.0;
  params.deltaTarget = 0.0;
}

double SaturatorEngine::PowCache::get(double e) {
  // The comparison is on bit patterns: -0.0 after 0.0 recomputes, and a repeated NaN exponent is
  // served from the cache.
  if (std::bit_cast<std::uint64_t>(e) != std::bit_cast<std::uint64_t>(exponent)) {
    exponent = e;
    value = math::pow10(e);
  }
  return value;
}

FrameGains SaturatorEngine::advanceControls(const double (&targets)[10]) {
  // s = (t - s) * smoothCoef + s, for the ten targets in EngineParams order.
  for (int k = 0; k < 10; ++k) smoothed[k] = (targets[k] - smoothed[k]) * smoothCoef + smoothed[k];

  // Linear DELTA ramp, at most deltaStep per frame.
  double d = params.deltaTarget - deltaMix;
  // The step is clamped to ±deltaStep, so a jump of the target from 0 to 1 becomes a straight line
  // over 1/deltaStep frames.
  if (d > deltaStep) {
    d = deltaStep;
  } else if (-deltaStep > d) {
    d = -deltaStep;
  }
  deltaMix = deltaMix + d;

  FrameGains g;
  // Decibels to exponents of ten: 6 dB gives 0.3, and 10^0.3 is about 1.995.
  g.driveExponent = smoothed[kSmDrive] / 20.0;
  g.outputExponent = smoothed[kSmOutput] / 20.0;
  // With Auto at 1 the auto gain cancels the drive gain: Drive 12 dB gives an autoGain of 10^-0.6,
  // about 0.251.
  g.autoExponent = ((-smoothed[kSmAuto]) * smoothed[kSmDrive]) / 20.0;
  return g;
}

template <bool Lazy>
void SaturatorEngine::channelStep(int c, double x, const FrameGains& g, double& out, double* alignedDry,
                                  double* processed) {
  ChannelState& ch = channelStates[c];
  const double sColor = smoothed[kSmColor];
  const double sBass = smoothed[kSmBassProtect];
  const double sWarmth = smoothed[kSmWarmth];
  const double sBite = smoothed[kSmBite];

  // One-pole low-pass at about 160 Hz.
  ch.lowState = (1.0 - lowCoef) * x + lowCoef * ch.lowState;
  const double low = ch.lowState;
  const double bass = low * sBass;
  // Colour adds half of (x minus twice the low band) to x. Bass Protect takes the scaled low band
  // out before drive, and it is added back undriven on the linear path.
  const double feed = ((((x - (low + low)) * sColor) * 0.5 + x) - bass) * g.driveGain;

  const double sQuality = smoothed[kSmQuality];
  const double rStd = ch.standard.step(feed, sWarmth, sBite);
  double residual;
  if (Lazy && ch.highReplay.canSkip(feed, sWarmth, sBite, rStd, sQuality)) {
    ch.highReplay.skip(ch.high, feed, sWarmth, sBite);
    residual = rStd;  // what (rHigh - rStd) * sQuality + rStd gives here, bit for bit
  } else {
    // Told before every real step, so a High path that stood still is brought up to date before it
    // runs.
    ch.highReplay.beforeStep(ch.high, feed, sWarmth, sBite);
    const double rHigh = ch.high.step(feed, sWarmth, sBite);
    // Quality 0 gives rStd exactly, and 1 gives rHigh.
    residual = (rHigh - rStd) * sQuality + rStd;
  }
  const double linear = feed + bass;

  // Each slot is read before it is overwritten, so both delayed values are the ones written 24
  // frames earlier, aligned with the shapers' latency.
  const double linDelayed = ch.linearDelay[ch.delayPos];
  ch.linearDelay[ch.delayPos] = linear;
  const double dryAligned = ch.dryDelay[ch.delayPos];
  ch.dryDelay[ch.delayPos] = x;
  ch.delayPos = (ch.delayPos + 1) % kLatencySamples;

  // DC blocker y = x - x1 + dcCoef * y1, with its corner at about 5 Hz.
  const double blocked = (residual - ch.dcIn) + dcCoef * ch.dcOut;
  ch.dcIn = residual;
  ch.dcOut = blocked;

  const double wet = (blocked + linDelayed) * g.autoGain;
  const double mixed = (wet - dryAligned) * smoothed[kSmMix] + dryAligned;
  const double leveled = mixed * g.outputGain;
  // Active at 0 yields dryAligned exactly.
  const double proc = (leveled - dryAligned) * smoothed[kSmActive] + dryAligned;

  if (alignedDry) alignedDry[c] = dryAligned;
  if (processed) processed[c] = proc;
  // With deltaMix at 1 the output is the processed signal minus the aligned dry signal.
  out = proc - dryAligned * deltaMix;
}

void SaturatorEngine::processSample(const double* input, double* output, int count, double* alignedDry,
                                    double* processed) {
  double targets[10];
  smoothTargets(params, targets);
  FrameGains g = advanceControls(targets);
  g.driveGain = math::pow10(g.driveExponent);
  g.outputGain = math::pow10(g.outputExponent);
  g.autoGain = math::pow10(g.autoExponent);
  for (int c = 0; c < count; ++c) channelStep<false>(c, input[c], g, output[c], alignedDry, processed);
}

FrameGains SaturatorEngine::advanceControlsFast(const double (&targets)[10]) {
  SettledControls now;
  std::memcpy(now.targets, targets, sizeof now.targets);
  std::memcpy(now.smoothed, smoothed, sizeof now.smoothed);
  now.deltaTarget = params.deltaTarget;
  now.deltaMix = deltaMix;
  now.smoothCoef = smoothCoef;
  now.deltaStep = deltaStep;
  // Bit patterns, not values: -0.0, 0.0 and NaNs are told apart as the arithmetic may.
  if (haveSettled_ && std::memcmp(&now, &settled_, sizeof now) == 0) return settledGains_;

  FrameGains g = advanceControls(targets);
  g.driveGain = driveCache_.get(g.driveExponent);
  g.outputGain = outputCache_.get(g.outputExponent);
  g.autoGain = autoCache_.get(g.autoExponent);
  // The state counts as settled only when this update left smoothed and deltaMix bit-identical.
  // Then identical inputs reproduce the same state, so the next call can return settledGains_
  // without stepping.
  haveSettled_ = std::memcmp(now.smoothed, smoothed, sizeof now.smoothed) == 0 &&
                 std::bit_cast<std::uint64_t>(now.deltaMix) == std::bit_cast<std::uint64_t>(deltaMix);
  if (haveSettled_) {
    settled_ = now;
    settledGains_ = g;
  }
  return g;
}

void SaturatorEngine::processSampleFast(const double* input, double* output, int count,
                                        double* alignedDry, double* processed) {
  // An in-step stereo frame goes to the vector path as a chunk of one.
  if (count == 2 && channelsInStep()) {
    stereoFrames(input, output, 1, alignedDry, processed);
    return;
  }
  double targets[10];
  smoothTargets(params, targets);
  const FrameGains g = advanceControlsFast(targets);
  for (int c = 0; c < count; ++c) channelStep<true>(c, input[c], g, output[c], alignedDry, processed);
}

void SaturatorEngine::processFramesFast(const double* input, double* output, int frames, int count,
                                        double* alignedDry, double* processed) {
  int i = 0;
  if (count == 2 && channelsInStep()) {
    for (; i < frames; i += kFrameChunk) {
      // The last chunk takes whatever remains: 10 frames in chunks of 4 run as 4, 4 and 2.
      const int n = frames - i < kFrameChunk ? frames - i : kFrameChunk;
      stereoFrames(input + 2 * i, output + 2 * i, n, alignedDry ? alignedDry + 2 * i : nullptr,
                   processed ? processed + 2 * i : nullptr);
    }
    return;
  }
  // Frames keep the stride of 2 even when count is 1. processSampleFast checks again each frame
  // whether the channels are in step.
  for (; i < frames; ++i) {
    processSampleFast(input + 2 * i, output + 2 * i, count, alignedDry ? alignedDry + 2 * i : nullptr,
                      processed ? processed + 2 * i : nullptr);
  }
}

void SaturatorEngine::catchUpHighPaths() {
  for (ChannelState& ch : channelStates) ch.highReplay.catchUp(ch.high);
}

bool SaturatorEngine::channelsInStep() const {
  const ChannelState& a = channelStates[0];
  const ChannelState& b = channelStates[1];
  // A mono frame moves only channel 0, so the positions differ from then on and stereo frames fall
  // back to the per-channel path.
  return a.delayPos == b.delayPos && a.standard.position == b.standard.position &&
         a.high.position == b.high.position;
}

}  // namespace tovik
