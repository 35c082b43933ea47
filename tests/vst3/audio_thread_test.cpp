// The VST3 processor's audio path allocates nothing: blocks cut at parameter changes, the
// bypass, 32-bit samples, in-place buffers and change-only calls.
#include <gtest/gtest.h>

#include <vector>

#include "counting_new.h"
#include "vst3_host.h"

namespace tovik::vst3test {
namespace {

TEST(Vst3AudioThread, ProcessAllocatesNothing) {
  const Module module(TOVIK_VST3_BUNDLE);
  // Runs the whole check once for each sample size, 64-bit and then 32-bit, with a fresh plug-in
  // each time so no state carries over.
  for (const int32_t sampleSize : {V3_SAMPLE_64, V3_SAMPLE_32}) {
    Plugin p(module);
    ASSERT_EQ(p.start(48000, 256, 2, sampleSize), V3_OK);
    std::vector<double> l(256, 0.25), r(256, -0.25);
    double* channels64[2] = {l.data(), r.data()};
    // The 32-bit pointers reuse the doubles' storage: 256 doubles take the room of 512 floats, so
    // the 256 floats a block reads fit without a second buffer.
    float* channels32[2] = {reinterpret_cast<float*>(l.data()), reinterpret_cast<float*>(r.data())};
    v3_audio_bus_buffers bus{};
    bus.num_channels = 2;
    if (sampleSize == V3_SAMPLE_64)
      bus.channel_buffers_64 = channels64;
    else
      bus.channel_buffers_32 = channels32;
    auto* changes = new ParamChanges();
    for (const char* name : {"Drive", "Warmth", "Mix", "Active", "Quality"})
      for (int32_t offset : {0, 17, 100, 255}) changes->add(p.paramId(name), offset, offset / 255.0);
    v3_process_data data{};
    data.symbolic_sample_size = sampleSize;
    data.nframes = 256;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &bus;
    data.outputs = &bus;  // in place
    data.input_params = changes->changes();
    // This call is made before counting starts, so any one-time setup the plug-in does on its
    // first block is not counted.
    ASSERT_EQ(p.proc()->process(p.processor(), &data), V3_OK);  // first block: anything lazy happens

    const long before = allocationCount();
    for (int block = 0; block < 50; ++block) {
      // Blocks 4, 9, ... 49 have zero frames: change-only calls that still carry the same
      // parameter changes.
      data.nframes = block % 5 == 4 ? 0 : 256;
      ASSERT_EQ(p.proc()->process(p.processor(), &data), V3_OK);
    }
    EXPECT_EQ(allocationCount(), before) << "sample size " << sampleSize;
    changes->unref();
  }
}

}  // namespace
}  // namespace tovik::vst3test
