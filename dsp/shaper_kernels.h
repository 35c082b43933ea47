#pragma once
// The parts of the stereo frame that run several values per instruction, in one version per
// instruction set: the interpolators and decimators of several frames side by side (each
// sum in the order of dsp/oversampled_shaper.h in its own lane) and the curve (dsp/math's
// tanh and bite, lane by lane). Every version computes the same operations on each value in the same
// order, so all of them give the same bits; which one runs is chosen once when an engine is
// built, never per sample.
#include <cstdint>

namespace tovik {

enum class VectorPath : std::int32_t {
  kScalar = 0,  // one value per operation
  kSse2 = 1,    // two: every x86-64 CPU
  kAvx2 = 2,    // four
  kAvx512 = 3,  // eight
};

struct ShaperKernels {
  // A path's interpolator for up to kFrameLanes frames of one channel, the frames in the
  // lanes: u[p * kFrameLanes + i] = the sum over m of gain[F * m + p] * line[24 + i - m] for
  // the phases p < F of factor F = 2 or 8, ascending m, phase 0 with 25 taps, the others
  // with 24. line holds the channel's feeds oldest first: 24 before the first frame, then
  // one per frame (all kFrameLanes of them, those past the last scratch).
  void (*interpolateFrames)(int factor, const double* gain, const double* line, double* u);
  // A path's decimator (dsp/oversampled_shaper.h's order) for up to kFrameLanes frames of
  // one channel, the frames in the lanes: out[i] = the sum over k of residual(F * i - k) *
  // kernel[k], k < 24F + 1, for factor F = 2 or 8, where residual(F * f + p) =
  // lines[p * kFrameLine + 24 + f] is phase p's residual of frame f (f < 0: the 24 frames
  // before the first; all kFrameLanes frames, those past the last scratch).
  void (*decimateFrames)(int factor, const double* kernel, const double* lines, double* out);
  // r[i] = the curve's residual of u[i] with Warmth w[i] and Bite b[i] for i < count (the
  // values of several frames at once); u, w, b and r hold count rounded up to a multiple
  // of 8 (the values past count are scratch).
  void (*curve)(const double* u, int count, const double* w, const double* b, double t0, double* r);
  // a * b + c as this translation unit's compiler settings evaluate it: a build that fuses
  // the two into one rounding would give other bits than the other paths.
  double (*multiplyAdd)(double a, double b, double c);
};

inline constexpr int kFrameLanes = 16;
inline constexpr int kFrameLine = 24 + kFrameLanes;  // 24 frames of history, then the lanes'

// The widest path this CPU (and its operating system) runs.
VectorPath supportedVectorPath();
// The kernels of a path; a path the CPU cannot run is never handed out: it falls back to
// the widest one it can.
const ShaperKernels& shaperKernels(VectorPath wanted);

// One per instruction set, each in its own translation unit.
const ShaperKernels& scalarShaperKernels();
const ShaperKernels& sse2ShaperKernels();
const ShaperKernels& avx2ShaperKernels();
const ShaperKernels& avx512ShaperKernels();

}  // namespace tovik
