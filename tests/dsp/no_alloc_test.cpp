// The audio path must never allocate: count every allocation while blocks run.
#include <gtest/gtest.h>

#include <cmath>

#include "counting_new.h"
#include "engine_fixture.h"

namespace tovik {
namespace {

// Blocks of every kind: stereo and mono, offline, DELTA, resets, and Quality moving so that
// the High path stands still for long stretches and catches up again, also after
// non-finite input; on every instruction set's path this CPU runs.
TEST(AudioPath, ProcessingAllocatesNothing) {
  for (int path = 0; path <= static_cast<int>(supportedVectorPath()); ++path) {
    auto frame = std::make_unique<FrameState>();
    frame->engine.useVectorPath(static_cast<VectorPath>(path));
    double params[kNumParams] = {12.0, 60.0, 40.0, 30.0, 50.0, 80.0, -2.0, 1.0, 1.0, 0.0};
    resetFrame(*frame, 48000.0, params);
    activateFrame(*frame, true);
    auto l = test::noise(512, 1), r = test::noise(512, 2);
    auto spoiled = l;
    spoiled[100] = NAN;
    spoiled[300] = INFINITY;
    std::vector<double> outL(512), outR(512);
    double* outs[2] = {outL.data(), outR.data()};

    const long probe = allocationCount();
    {
      int* counted = new int(1);
      asm volatile("" : : "g"(counted) : "memory");  // keep the allocation from being elided
      delete counted;
    }
    ASSERT_GT(allocationCount(), probe) << "the counting allocator is not in place";

    bool stoodStill = false;
    const long before = allocationCount();
    for (int block = 0; block < 80; ++block) {
      params[kQuality] = (block % 20 >= 12 && block % 20 < 15) ? 1.0 : 0.0;
      const double* ins[2] = {block == 70 ? spoiled.data() : l.data(), r.data()};
      BlockContext ctx;
      ctx.paramValues = params;
      ctx.sampleRate = 48000.0;
      ctx.connectedOutputs = block % 5 == 0 ? 1 : 2;
      ctx.offline = block % 7 == 0;
      ctx.inputs = ins;
      ctx.outputs = outs;
      ctx.nFrames = 512;
      frame->deltaHeld = block % 3 == 0;
      processBlock(*frame, ctx);
      stoodStill = stoodStill || frame->engine.channelStates[0].highReplay.lag > 0;
      if (block % 20 == 19) resetFrame(*frame, block % 40 == 19 ? 44100.0 : 48000.0, params);
    }
    EXPECT_EQ(allocationCount() - before, 0) << "path " << path;
    EXPECT_TRUE(stoodStill);
  }
}

}  // namespace
}  // namespace tovik
