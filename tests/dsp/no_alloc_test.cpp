// The audio path must never allocate: count every allocation while blocks run.
#include <gtest/gtest.h>

#include "counting_new.h"
#include "engine_fixture.h"

namespace tovik {
namespace {

TEST(AudioPath, ProcessingAllocatesNothing) {
  auto frame = std::make_unique<FrameState>();
  resetFrame(*frame, 48000.0);
  activateFrame(*frame, true);
  const double params[kNumParams] = {12.0, 60.0, 40.0, 30.0, 50.0, 80.0, -2.0, 1.0, 1.0, 1.0};
  auto l = test::noise(512, 1), r = test::noise(512, 2);
  std::vector<double> outL(512), outR(512);
  const double* ins[2] = {l.data(), r.data()};
  double* outs[2] = {outL.data(), outR.data()};

  const long probe = allocationCount();
  {
    int* counted = new int(1);
    asm volatile("" : : "g"(counted) : "memory");  // keep the allocation from being elided
    delete counted;
  }
  ASSERT_GT(allocationCount(), probe) << "the counting allocator is not in place";

  const long before = allocationCount();
  for (int block = 0; block < 50; ++block) {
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
    if (block == 25) resetFrame(*frame, 44100.0);
  }
  EXPECT_EQ(allocationCount() - before, 0);
}

}  // namespace
}  // namespace tovik
