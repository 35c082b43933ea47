#pragma once
// One input rendered two ways: through the VST3 bundle by our test host, and by the code of
// `tovik render` through Tovik.clap. Same pre-roll, block size and latency compensation.

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/args.h"
#include "host/cli/audio_file.h"
#include "host/lib/plugin_module.h"
#include "vst3_host.h"

namespace tovik::vst3test {

struct RenderCase {
  std::vector<cli::ParamAssignment> sets;  // before activation
  std::vector<cli::TimedAssignment> ats;   // at input frames, inside the host's blocks
  uint32_t block = 512;
  bool inPlace = false;       // VST3: the output buffers are the input buffers
  bool samples32 = false;     // VST3: 32-bit processing (the input is float already)
};

cli::AudioData renderVst3(const Module& module, const cli::AudioData& input, const RenderCase& c,
                          std::vector<uint8_t>* state = nullptr);
cli::AudioData renderClap(const host::PluginModule& module, const cli::AudioData& input, const RenderCase& c,
                          std::vector<uint8_t>* state = nullptr);

}  // namespace tovik::vst3test
