/*
 * Renders one render case through either the VST3 plug-in or the CLAP plug-in, so the two outputs
 * can be compared. renderVst3 applies the initial values through the controller and then starts
 * the processor. It moves each timed assignment past the pre-roll and lets the shared render loop
 * feed Vst3Blocks, which turns those positions into in-block offsets. renderClap passes the same
 * case to the CLAP render path. Both functions can also return the plug-in's saved state.
 */
#include "renders.h"

#include <algorithm>
#include <stdexcept>

#include "host/cli/render.h"
#include "host/cli/render_loop.h"

namespace tovik::vst3test {
namespace {

struct TimedValue {
  uint64_t at = 0;  // counted from the first frame of the pre-roll
  uint32_t id = 0;
  double normalised = 0.0;
};

// Blocks cut only by the block size: the changes travel as offsets inside them.
class Vst3Blocks final : public cli::BlockProcessor {
 public:
  Vst3Blocks(Plugin& plugin, std::vector<TimedValue> timed, const RenderCase& c, std::size_t channels)
      : plugin_(plugin), timed_(std::move(timed)), case_(c), scratch32_(2 * channels) {}

  void processBlock(const double* const* in, double* const* out, std::uint32_t frames,
                    std::span<const cli::ParamChange>) override {
    changes_->clear();
    // A change goes to the block whose range holds it: with 256-frame blocks, a change at 300
    // lands in the second block at offset 44.
    for (const TimedValue& t : timed_)
      if (t.at >= pos_ && t.at < pos_ + frames)
        changes_->add(t.id, static_cast<int32_t>(t.at - pos_), t.normalised);
    // The scratch holds one input vector and then one output vector per channel, so the channel
    // count is half its size.
    const std::size_t channels = scratch32_.size() / 2;
    const auto n = static_cast<int32_t>(frames);
    v3_result r;
    if (case_.samples32) {
      std::vector<float*> inPtrs, outPtrs;
      for (std::size_t c = 0; c < channels; ++c) {
        auto& i = scratch32_[c];
        auto& o = scratch32_[channels + c];
        // The 32-bit path narrows each block's doubles into float scratch; in place, the output
        // pointer is the input scratch itself.
        i.assign(in[c], in[c] + frames);
        o.assign(frames, 0.0f);
        inPtrs.push_back(i.data());
        outPtrs.push_back(case_.inPlace ? i.data() : o.data());
      }
      r = plugin_.process32(inPtrs, outPtrs, n, changes_);
      for (std::size_t c = 0; c < channels; ++c)
        std::copy_n(outPtrs[c], frames, out[c]);
    } else {
      std::vector<double*> inPtrs, outPtrs;
      for (std::size_t c = 0; c < channels; ++c) {
        // In place, the input is copied into the output buffer first and the same pointer is
        // passed for both.
        if (case_.inPlace) std::copy_n(in[c], frames, out[c]);
        inPtrs.push_back(case_.inPlace ? out[c] : const_cast<double*>(in[c]));
        outPtrs.push_back(out[c]);
      }
      r = plugin_.process(inPtrs, outPtrs, n, changes_);
    }
    if (r != V3_OK) throw std::runtime_error("process refused a block");
    // pos_ advances by the block's frames, so the next block's offsets count from its own start.
    pos_ += frames;
  }

  ~Vst3Blocks() override { changes_->unref(); }

 private:
  Plugin& plugin_;
  std::vector<TimedValue> timed_;
  const RenderCase& case_;
  std::vector<std::vector<float>> scratch32_;
  ParamChanges* changes_ = new ParamChanges();
  uint64_t pos_ = 0;
};

}  // namespace

cli::AudioData renderVst3(const Module& module, const cli::AudioData& input, const RenderCase& c,
                          std::vector<uint8_t>* state) {
  Plugin plugin(module);
  // Initial values are set through the controller before the processor starts.
  for (const auto& set : c.sets)
    plugin.ctrl()->set_parameter_normalised(plugin.controller(), plugin.paramId(set.name),
                                            plugin.normalisedFromText(set.name, set.value));
  const auto channels = static_cast<uint32_t>(input.channels.size());
  if (plugin.start(input.sampleRate, static_cast<int32_t>(c.block), channels,
                   c.samples32 ? V3_SAMPLE_32 : V3_SAMPLE_64) != V3_OK)
    throw std::runtime_error("the VST3 plug-in did not start");

  cli::RenderOptions options;
  options.blockSize = c.block;
  // The latency is read after start, once the processor has been set up.
  options.latency = plugin.proc()->get_latency_samples(plugin.processor());
  options.preroll = cli::prerollFrames(input.sampleRate, c.block);
  std::vector<TimedValue> timed;
  for (const auto& at : c.ats)
    timed.push_back({options.preroll + at.frame, plugin.paramId(at.assignment.name),
                     plugin.normalisedFromText(at.assignment.name, at.assignment.value)});
  Vst3Blocks blocks(plugin, timed, c, channels);
  cli::AudioData out;
  out.sampleRate = input.sampleRate;
  // The render loop gets no changes of its own, because Vst3Blocks delivers them itself.
  out.channels = cli::renderThrough(blocks, input.channels, {}, options);
  plugin.stop();
  // The state is read after the processor stops.
  if (state) *state = plugin.state();
  return out;
}

cli::AudioData renderClap(const host::PluginModule& module, const cli::AudioData& input, const RenderCase& c,
                          std::vector<uint8_t>* state) {
  cli::RenderSetup setup;
  setup.sets = c.sets;
  setup.ats = c.ats;
  setup.blockSize = c.block;
  setup.saveState = state != nullptr;
  cli::AudioData out;
  const cli::RenderResult result = cli::renderWithPlugin(module, input, out, setup);
  // An empty vector stands in when the render returns no state.
  if (state) *state = result.state.value_or(std::vector<uint8_t>{});
  return out;
}

}  // namespace tovik::vst3test
