// vst3_render BUNDLE IN OUT [--set NAME=VALUE]... [--at FRAME:NAME=VALUE]... [--block N]
//             [--in-place] [--samples32] [--save-state FILE]
// vst3_render --demo OUT FRAMES     (the first FRAMES frames of tovik demo's input signal)
// Renders IN through the VST3 bundle in our test host as `tovik render` renders through
// Tovik.clap (pre-roll, latency compensation); OUT is 64-bit float WAV. For the Windows build,
// whose tests are programs run under Wine.
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "host/cli/demo_signal.h"
#include "renders.h"

namespace {

using namespace tovik;

cli::ParamAssignment assignment(const std::string& text) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw std::invalid_argument("expected NAME=VALUE: " + text);
  return {text.substr(0, eq), text.substr(eq + 1)};
}

int run(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--demo") {
    cli::AudioData demo = cli::synthesizeDemoSignal(48000);
    for (auto& channel : demo.channels) channel.resize(std::min<std::size_t>(channel.size(), std::stoul(argv[3])));
    cli::writeAudioFileAtomically(argv[2], demo, cli::SampleFormat::F64, SF_FORMAT_WAV);
    return 0;
  }
  if (argc < 4) throw std::invalid_argument("usage: vst3_render BUNDLE IN OUT [options]");
  vst3test::RenderCase c;
  std::string stateOut;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--set" && hasValue) {
      c.sets.push_back(assignment(argv[++i]));
    } else if (arg == "--at" && hasValue) {
      const std::string at = argv[++i];
      const auto colon = at.find(':');
      if (colon == std::string::npos) throw std::invalid_argument("expected FRAME:NAME=VALUE: " + at);
      c.ats.push_back({std::stoull(at.substr(0, colon)), assignment(at.substr(colon + 1))});
    } else if (arg == "--block" && hasValue) {
      c.block = static_cast<uint32_t>(std::stoul(argv[++i]));
    } else if (arg == "--in-place") {
      c.inPlace = true;
    } else if (arg == "--samples32") {
      c.samples32 = true;
    } else if (arg == "--save-state" && hasValue) {
      stateOut = argv[++i];
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  const vst3test::Module module(argv[1]);
  cli::AudioData input = cli::readAudioFile(argv[2]).audio;
  if (c.samples32)
    for (auto& channel : input.channels)
      for (double& x : channel) x = static_cast<float>(x);
  std::vector<uint8_t> state;
  const cli::AudioData out = vst3test::renderVst3(module, input, c, stateOut.empty() ? nullptr : &state);
  cli::writeAudioFileAtomically(argv[3], out, cli::SampleFormat::F64, SF_FORMAT_WAV);
  if (!stateOut.empty()) {
    std::ofstream file(stateOut, std::ios::binary);
    file.write(reinterpret_cast<const char*>(state.data()), static_cast<std::streamsize>(state.size()));
    if (!file) throw std::runtime_error("cannot write " + stateOut);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "vst3_render: " << e.what() << "\n";
    return 2;
  }
}
