// The component's audio processor: buses, setup, and each host block run through the CLAP
// plug-in in pieces cut at the parameter changes' offsets.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/vst3/component.h"

namespace tovik::vst3 {
namespace {

constexpr v3_speaker_arrangement kMono = V3_SPEAKER_M;
constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
// 1 << 20 = 1048576 frames, the largest max_block_size that setupProcessing accepts.
constexpr int32_t kLargestBlock = 1 << 20;

Component& of(void* self) { return objectOf<Component>(self); }

// Only the exact mono or L|R masks are recognised; any other arrangement, such as surround, gives
// 0, which callers treat as refusal.
uint32_t channelsOf(v3_speaker_arrangement arrangement) {
  if (arrangement == kMono) return 1;
  if (arrangement == kStereo) return 2;
  return 0;
}

}  // namespace

// The entries follow the order of the VST3 audio processor interface. The sample-size check
// accepts 32 and 64 bit without consulting the instance.
const void* audioProcessorTable() {
  static const v3_audio_processor_cpp table = {
      unknownOf<Component>(),
      {[](void* self, v3_speaker_arrangement* in, int32_t nIn, v3_speaker_arrangement* out, int32_t nOut) {
         return of(self).setBusArrangements(in, nIn, out, nOut);
       },
       [](void* self, int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) {
         return of(self).busArrangement(direction, index, arrangement);
       },
       [](void*, int32_t size) -> v3_result {
         return size == V3_SAMPLE_32 || size == V3_SAMPLE_64 ? V3_OK : V3_FALSE;
       },
       [](void* self) { return of(self).latency(); },
       [](void* self, v3_process_setup* setup) { return of(self).setupProcessing(setup); },
       [](void* self, v3_bool state) { return of(self).setProcessing(state); },
       [](void* self, v3_process_data* data) { return of(self).process(data); },
       [](void* self) { return of(self).tail(); }}};
  return &table;
}

v3_result Component::setBusArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                                        const v3_speaker_arrangement* outputs, int32_t outputCount) {
  // One main bus each way, the same on both sides: mono or stereo. Anything else is refused
  // and the current arrangement stays.
  if (inputs == nullptr || outputs == nullptr || inputCount != 1 || outputCount != 1) return V3_FALSE;
  const uint32_t channels = channelsOf(inputs[0]);
  if (channels == 0 || inputs[0] != outputs[0]) return V3_FALSE;
  // While active, the request is only accepted if it keeps the current channel count; channels_ is
  // never changed here.
  if (instance_ && instance_->active.load()) return channels == channels_ ? V3_OK : V3_FALSE;
  channels_ = channels;
  return V3_OK;
}

// Both directions report the same arrangement; any channels_ other than 1 is reported as stereo.
v3_result Component::busArrangement(int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) const {
  if (arrangement == nullptr || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT))
    return V3_INVALID_ARG;
  *arrangement = channels_ == 1 ? kMono : kStereo;
  return V3_OK;
}

uint32_t Component::latency() {
  // Hosts ask early, before activation, and from any thread: the plug-in's value is constant
  // until it announces otherwise.
  if (!instance_ || instance_->plugin().latency() == nullptr) return 0;
  const formats::InProcessPlugin& plugin = instance_->plugin();
  return plugin.latency()->get(plugin.plugin());
}

uint32_t Component::tail() {
  if (!instance_ || instance_->plugin().tail() == nullptr) return 0;
  const formats::InProcessPlugin& plugin = instance_->plugin();
  const uint32_t samples = plugin.tail()->get(plugin.plugin());
  // 5000 samples pass through unchanged; any value at or above INT32_MAX is reported as
  // UINT32_MAX.
  return samples >= static_cast<uint32_t>(INT32_MAX) ? UINT32_MAX : samples;  // endless
}

v3_result Component::setupProcessing(const v3_process_setup* setup) {
  if (setup == nullptr) return V3_INVALID_ARG;
  if (instance_ && instance_->active.load()) return V3_FALSE;  // only while inactive
  // Accepted are a finite rate from 1 Hz to 1e7 Hz, blocks of 1 to 1048576 frames, and 32- or
  // 64-bit samples. The stored values are read by setActive when it activates the plug-in.
  if (!std::isfinite(setup->sample_rate) || setup->sample_rate < 1.0 || setup->sample_rate > 1e7 ||
      setup->max_block_size < 1 || setup->max_block_size > kLargestBlock ||
      (setup->symbolic_sample_size != V3_SAMPLE_32 && setup->symbolic_sample_size != V3_SAMPLE_64))
    return V3_INVALID_ARG;
  sampleRate_ = setup->sample_rate;
  maxBlock_ = setup->max_block_size;
  processMode_ = setup->process_mode;
  return V3_OK;
}

v3_result Component::setProcessing(v3_bool state) {
  // When inactive, a start request fails but a stop request succeeds, since there is nothing to
  // stop.
  if (!instance_ || !instance_->active.load()) return state ? V3_NOT_INITIALIZED : V3_OK;
  const clap_plugin_t* plugin = instance_->plugin().plugin();
  // Repeated calls with the same state change nothing. A plug-in that refuses to start leaves
  // processing_ false and yields V3_INTERNAL_ERR.
  if (state && !processing_) processing_ = plugin->start_processing(plugin);
  if (!state && processing_) {
    plugin->stop_processing(plugin);
    processing_ = false;
  }
  return state && !processing_ ? V3_INTERNAL_ERR : V3_OK;
}

// Checks every input channel pointer against every output channel pointer, because the plug-in
// reads its input while it writes its output.
void Component::separateInPlace(v3_process_data& data) {
  v3_audio_bus_buffers& in = data.inputs[0];
  const v3_audio_bus_buffers& out = data.outputs[0];
  const bool wide = data.symbolic_sample_size == V3_SAMPLE_64;
  // 512 float frames are 2048 bytes per channel; 512 double frames are 4096.
  const std::size_t bytes = static_cast<std::size_t>(data.nframes) * (wide ? sizeof(double) : sizeof(float));
  bool aliased = false;
  for (uint32_t c = 0; c < channels_; ++c)
    for (uint32_t o = 0; o < channels_; ++o)
      aliased = aliased || (wide ? static_cast<void*>(in.channel_buffers_64[c]) == out.channel_buffers_64[o]
                                 : static_cast<void*>(in.channel_buffers_32[c]) == out.channel_buffers_32[o]);
  if (!aliased) return;
  for (uint32_t c = 0; c < channels_; ++c) {
    // aside_ holds 2 * maxBlock_ doubles (sized in setActive), one maxBlock_ slot per channel.
    // Float copies take only the front half of their slot.
    asideChannels_[c] = aside_.data() + c * static_cast<std::size_t>(maxBlock_);
    const void* channel = wide ? static_cast<const void*>(in.channel_buffers_64[c])
                               : static_cast<const void*>(in.channel_buffers_32[c]);
    // Once any pair aliases, every input channel is copied, not just the aliased one.
    std::memcpy(asideChannels_[c], channel, bytes);
  }
  // The copies stand in for the host's input for this block.
  in.channel_buffers_64 = reinterpret_cast<double**>(asideChannels_);
}

// Runs frames [start, end) of the block. Every channel pointer is offset by `start`, and the
// events [eventsBegin, eventsEnd) are handed over as due at the piece's first frame.
bool Component::processPiece(v3_process_data& data, int32_t start, int32_t end, int eventsBegin, int eventsEnd) {
  const bool wide = data.symbolic_sample_size == V3_SAMPLE_64;
  float* in32[2] = {};
  double* in64[2] = {};
  float* out32[2] = {};
  double* out64[2] = {};
  const v3_audio_bus_buffers* in = data.num_input_buses > 0 && data.inputs ? &data.inputs[0] : nullptr;
  const v3_audio_bus_buffers& out = data.outputs[0];
  for (uint32_t c = 0; c < channels_; ++c) {
    if (wide) {
      out64[c] = out.channel_buffers_64[c] + start;
      if (in) in64[c] = in->channel_buffers_64[c] + start;
    } else {
      out32[c] = out.channel_buffers_32[c] + start;
      if (in) in32[c] = in->channel_buffers_32[c] + start;
    }
  }
  // Only the array matching the sample width is passed; the other stays null.
  clap_audio_buffer_t clapIn{wide ? nullptr : in32, wide ? in64 : nullptr, channels_, 0, 0};
  clap_audio_buffer_t clapOut{wide ? nullptr : out32, wide ? out64 : nullptr, channels_, 0, 0};
  const clap_process_t piece{steadyTime_,
                             static_cast<uint32_t>(end - start),
                             nullptr,
                             in ? &clapIn : nullptr,
                             &clapOut,
                             in ? 1u : 0u,
                             1u,
                             events_->slice(eventsBegin, eventsEnd),
                             instance_->editSink()};
  const clap_plugin_t* plugin = instance_->plugin().plugin();
  // steadyTime_ counts frames since activation (setActive resets it to 0), so each piece starts
  // where the previous one ended.
  steadyTime_ += end - start;
  // Only CLAP_PROCESS_ERROR counts as failure; every other status is success.
  return plugin->process(plugin, &piece) != CLAP_PROCESS_ERROR;
}

namespace {

// The bus carries our channel count with a buffer for each channel.
bool busUsable(const v3_audio_bus_buffers& bus, uint32_t channels, bool wide) {
  if (bus.num_channels != static_cast<int32_t>(channels)) return false;
  if (wide ? bus.channel_buffers_64 == nullptr : bus.channel_buffers_32 == nullptr) return false;
  for (uint32_t c = 0; c < channels; ++c)
    if (wide ? bus.channel_buffers_64[c] == nullptr : bus.channel_buffers_32[c] == nullptr) return false;
  return true;
}

}  // namespace

v3_result Component::process(v3_process_data* data) {
  if (!instance_ || !instance_->active.load()) return V3_NOT_INITIALIZED;
  if (data == nullptr || data->nframes < 0 || data->nframes > maxBlock_ ||
      (data->symbolic_sample_size != V3_SAMPLE_32 && data->symbolic_sample_size != V3_SAMPLE_64))
    return V3_INVALID_ARG;
  const bool wide = data->symbolic_sample_size == V3_SAMPLE_64;
  // A host may hand a deactivated bus as zero channels: silence in, nothing out.
  const bool hasOutput = data->num_output_buses > 0 && data->outputs != nullptr && data->outputs[0].num_channels != 0;
  const bool hasInput = data->num_input_buses > 0 && data->inputs != nullptr && data->inputs[0].num_channels != 0;
  // Buffers are checked only when there are frames to process; a zero-frame call may carry null
  // buffers.
  if (data->nframes > 0 && ((hasOutput && !busUsable(data->outputs[0], channels_, wide)) ||
                            (hasInput && !busUsable(data->inputs[0], channels_, wide))))
    return V3_INVALID_ARG;

  formats::InProcessPlugin::AudioThreadScope audioThread;
  const clap_plugin_t* plugin = instance_->plugin().plugin();
  if (!processing_) processing_ = plugin->start_processing(plugin);  // hosts that never said so
  // Events are collected before the zero-frame branch, so the flush there receives them too.
  events_->collect(data->input_params, instance_->params(), data->nframes);

  if (data->nframes == 0 || !hasOutput) {
    // No audio to carry the changes: a flush applies them.
    instance_->plugin().params()->flush(plugin, events_->slice(0, events_->count()), instance_->editSink());
    return V3_OK;
  }

  // Works on a copy of the process data and the input bus, so redirecting input to the aside
  // copies never touches the host's structures.
  v3_process_data local = *data;
  v3_audio_bus_buffers inputCopy{};
  if (hasInput) {
    inputCopy = data->inputs[0];
    local.inputs = &inputCopy;
    local.num_input_buses = 1;
    separateInPlace(local);
  } else {
    local.num_input_buses = 0;
  }

  // Each piece takes every remaining event at or before its start and ends at the next event's
  // offset. With 256 frames and events at 0, 0 and 100, the pieces are [0,100) with events 0–1 and
  // [100,256) with event 2.
  int next = 0;
  int32_t start = 0;
  bool ok = true;
  while (start < local.nframes) {
    const int begin = next;
    while (next < events_->count() && events_->offset(next) <= start) ++next;
    const int32_t end = next < events_->count() ? events_->offset(next) : local.nframes;
    // processPiece comes before `&& ok`, so later pieces still run after one fails.
    ok = processPiece(local, start, end, begin, next) && ok;
    start = end;
  }
  // No output channel is flagged as silent.
  data->outputs[0].channel_silence_bitset = 0;
  return ok ? V3_OK : V3_INTERNAL_ERR;
}

}  // namespace tovik::vst3
