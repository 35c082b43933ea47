/*
 * Holds the non-template parts of the processing frame. A scoped guard turns on flush-to-zero and
 * denormals-are-zero for a block and then restores the caller's setting. A helper turns plain
 * parameter values into engine targets. The no-capture forms of the block, reset and activation
 * hooks each pass a local NoCapture to the template bodies.
 */
#include "dsp/processing_frame.h"

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define TOVIK_HAS_MXCSR 1
#endif

namespace tovik {

namespace {
// Flush-to-zero (bit 15) and denormals-are-zero (bit 6) of the SSE control register.
constexpr unsigned kFtzDaz = 0x8040;
}  // namespace

DenormalGuard::DenormalGuard() {
#ifdef TOVIK_HAS_MXCSR
  saved_ = _mm_getcsr();
  // OR-ing in the bits keeps the caller's rounding mode and exception masks as they were.
  _mm_setcsr(saved_ | kFtzDaz);
#else
  saved_ = 0;
#endif
}

DenormalGuard::~DenormalGuard() {
#ifdef TOVIK_HAS_MXCSR
  _mm_setcsr(saved_);
#endif
}

// Percent parameters become fractions, so a Mix of 100 gives 1.0. The DELTA flag becomes a 0.0 or
// 1.0 target for the ramp.
void snapshotParams(EngineParams& params, const double* v, bool deltaTarget) {
  params.driveDb = v[kDrive];
  params.warmth = v[kWarmth] * 0.01;
  params.bite = v[kBite] * 0.01;
  params.color = v[kColor] * 0.01;
  params.bassProtect = v[kBassProtect] * 0.01;
  params.mix = v[kMix] * 0.01;
  params.outputLevelDb = v[kOutput];
  params.autoComp = v[kAuto];
  params.active = v[kActive];
  params.quality = v[kQuality];
  params.deltaTarget = deltaTarget ? 1.0 : 0.0;
}

void processBlock(FrameState& frame, const BlockContext& ctx) {
  NoCapture none;
  processBlock(frame, ctx, none);
}

void resetFrame(FrameState& frame, double sampleRate, const double* paramValues) {
  NoCapture none;
  resetFrame(frame, sampleRate, paramValues, none);
}

void activateFrame(FrameState& frame, bool activated) {
  NoCapture none;
  activateFrame(frame, activated, none);
}

}  // namespace tovik
