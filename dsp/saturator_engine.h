#pragma once

#include <cstdint>

#include "dsp/engine_params.h"
#include "dsp/high_replay.h"
#include "dsp/oversampled_shaper.h"
#include "dsp/shaper_kernels.h"

namespace tovik {

inline constexpr int kLatencySamples = 24;

struct ChannelState {
  StandardShaper standard;
  HighShaper high;
  double dryDelay[kLatencySamples];
  double linearDelay[kLatencySamples];
  std::int32_t delayPos;
  double lowState;
  double dcIn;
  double dcOut;
  // Lets `high` stand still while its residual cannot reach the output (fast path only).
  HighReplay highReplay;

  void initialise();  // everything zero, kernels built
};

// The per-frame gains: exponents of 10 and their powers.
struct FrameGains {
  double driveExponent = 0.0;
  double outputExponent = 0.0;
  double autoExponent = 0.0;
  double driveGain = 1.0;
  double outputGain = 1.0;
  double autoGain = 1.0;
};

// The interpolators' gains (F * kernel[k]) as the stereo fast path reads them, in a row.
struct KernelPairs {
  alignas(64) double standardGainRow[StandardShaper::kLength];
  alignas(64) double highGainRow[HighShaper::kLength];  // High's interpolator gains, one per tap

  void build(const ChannelState& ch);
};

// The whole saturator for up to two channels. Owns all its state by value and never allocates.
class SaturatorEngine {
 public:
  SaturatorEngine();

  // Coefficients for the sample rate, then reset(), then the smoothers and targets at `start`:
  // the settings are known when the host activates, so the first sample already has them.
  // EngineParams{} holds the reset values (Drive 0 dB, Mix and Active 1, the rest 0).
  void prepare(double sampleRate, const EngineParams& start = EngineParams{});
  // Clears all signal state, returns smoothers and the DELTA ramp to their reset values.
  void reset();

  // The reference path: one sample frame, every step in the defining order.
  // alignedDry / processed may be null; otherwise they receive `count` values.
  void processSample(const double* input, double* output, int count, double* alignedDry,
                     double* processed);

  // Same result bit for bit as processSample, faster: stereo frames use the vector path
  // while the channels run in step, power functions are reused while their argument is
  // unchanged, and the High path stands still while the Quality crossfade cannot let its
  // residual change a bit (Quality settled on Standard); it catches up on the frame it
  // matters again. The input is read before the output is written, so they may alias.
  void processSampleFast(const double* input, double* output, int count, double* alignedDry,
                         double* processed);

  // processSampleFast over `frames` frames, with the same bits: frame i's samples at
  // [2 * i + c] of every array (c < count; the stride is 2 whatever the count). Stereo
  // frames run up to kFrameChunk at a time, so that the curve has several frames' values
  // to work on at once. The input is read before the output is written.
  static constexpr int kFrameChunk = kFrameLanes;
  void processFramesFast(const double* input, double* output, int frames, int count, double* alignedDry,
                         double* processed);

  // Brings High paths that stood still up to date (the audio path does this by itself
  // when it needs them; this is for inspecting the state).
  void catchUpHighPaths();

  // The instruction set of the stereo fast path: chosenVectorPath() when the engine is
  // built, or a narrower one asked for here (tests and benchmarks compare them); every
  // path gives the same bits.
  void useVectorPath(VectorPath wanted);
  VectorPath vectorPath() const { return path_; }

  // True while both channels' circular positions agree (always, unless a mono frame ran
  // since the last reset).
  bool channelsInStep() const;

  ChannelState channelStates[2];
  EngineParams params;
  double smoothed[10];
  double deltaMix;
  double lowCoef;
  double smoothCoef;
  double deltaStep;
  double dcCoef;

 private:
  struct PowCache {
    double exponent = 0.0;
    double value = 1.0;  // 10^0
    double get(double e);  // 10^e, reusing the last result for a bit-identical exponent
  };
  PowCache driveCache_, outputCache_, autoCache_;
  // Everything one control update reads, at an update that changed nothing, and its gains:
  // the same inputs leave everything unchanged again, so settled controls cost a compare.
  struct SettledControls {
    double targets[10];
    double smoothed[10];
    double deltaTarget, deltaMix, smoothCoef, deltaStep;
  };
  SettledControls settled_{};
  FrameGains settledGains_;
  bool haveSettled_ = false;
  KernelPairs pairs_;
  VectorPath path_;
  const ShaperKernels* kernels_;

  // Smoothers, DELTA ramp and gain exponents: the once-per-frame part, towards the targets
  // smoothTargets() gives for params (computed once for as many frames as params holds).
  FrameGains advanceControls(const double (&targets)[10]);
  // advanceControls() and the gains from the power caches.
  FrameGains advanceControlsFast(const double (&targets)[10]);
  // One channel of one frame, in the defining order. Lazy lets the High path stand still.
  template <bool Lazy>
  void channelStep(int c, double x, const FrameGains& g, double& out, double* alignedDry,
                   double* processed);
  // n <= kFrameChunk frames of both channels, the channels in the two lanes of one vector
  // (arrays as processFramesFast's); requires channelsInStep().
  void stereoFrames(const double* input, double* output, int n, double* alignedDry, double* processed);
};

// Smoothed-value slots, in EngineParams order.
enum SmoothedIndex : int {
  kSmDrive = 0, kSmWarmth, kSmBite, kSmColor, kSmBassProtect,
  kSmMix, kSmOutput, kSmAuto, kSmActive, kSmQuality,
};

// The ten smoothed targets of `p`, in SmoothedIndex order.
void smoothTargets(const EngineParams& p, double out[10]);

}  // namespace tovik
