// Capture armed on the audio path must not allocate: count every allocation while blocks
// run, records are captured, the ring fills up and the consumer drains and analyses.
#include <gtest/gtest.h>

#include "analysis/spectrum_analyzer.h"
#include "capture_rig.h"
#include "counting_new.h"

namespace tovik {
namespace {

TEST(CaptureAudioPath, ArmedCaptureAndAnalysisAllocateNothing) {
  test::CaptureRig rig;
  auto analyzer = std::make_unique<SpectrumAnalyzer>();
  rig.params[kDrive] = 12.0;
  rig.params[kQuality] = 1.0;
  rig.arm(true);
  rig.run(512);  // sizes the rig's own block buffers before counting starts

  const long before = allocationCount();
  for (int block = 0; block < 60; ++block) {
    rig.connectedOutputs = block % 5 == 0 ? 1 : 2;
    rig.frame->deltaHeld = block % 3 == 0;
    rig.run(512);  // the ring fills up after 32 blocks and then drops
    if (block == 40) resetFrame(*rig.frame, 44100.0, rig.params, rig.capture);
    if (block == 45) analyzer->analyze(*rig.ring, 1.0, block % 2 == 0);
  }
  analyzer->analyze(*rig.ring, 1.0, true);
  EXPECT_EQ(allocationCount() - before, 0);
  EXPECT_GT(rig.ring->writeIndex.load(), kRingCapacity) << "records were captured and drained";
}

}  // namespace
}  // namespace tovik
