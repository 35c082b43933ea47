// The LV2 plug-ins (stereo and mono): each LV2 call becomes the CLAP calls of the plug-in.
#include <algorithm>
#include <cstring>
#include <new>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include "formats/lv2/block_length.h"
#include "formats/lv2/delta_hold.h"
#include "formats/lv2/lv2_instance.h"
#include "formats/lv2/port_layout.h"

namespace tovik::lv2 {
namespace {

uint32_t noEventsSize(const clap_input_events_t*) { return 0; }
const clap_event_header_t* noEventsGet(const clap_input_events_t*, uint32_t) { return nullptr; }
const clap_input_events_t kNoEvents{nullptr, noEventsSize, noEventsGet};

Lv2Instance* self(LV2_Handle handle) { return static_cast<Lv2Instance*>(handle); }

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                       const LV2_Feature* const* features) {
  const Variant* variant = nullptr;
  for (const Variant& v : kVariants)
    if (std::strcmp(descriptor->URI, v.uri) == 0) variant = &v;
  if (variant == nullptr) return nullptr;
  auto* instance = new (std::nothrow) Lv2Instance;
  if (instance == nullptr) return nullptr;
  instance->channels = variant->channels;
  instance->sampleRate = sampleRate;
  instance->maxBlock = maxBlockLength(features);
  for (int i = 0; features && features[i]; ++i)
    if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
      instance->map = static_cast<LV2_URID_Map*>(features[i]->data);
  if (!instance->clap.create(bundlePath, variant->channels)) {
    delete instance;
    return nullptr;
  }
  return instance;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
  Lv2Instance& s = *self(handle);
  if (port < kDeltaPort) s.params.connect(port, static_cast<const float*>(data));
  else if (port == kDeltaPort) s.deltaPort = static_cast<const float*>(data);
  else if (port == kLatencyPort) s.latencyPort = static_cast<float*>(data);
  else if (port < audioOutputPort(s.channels, 0)) s.inputs[port - kFirstAudioPort] = static_cast<const float*>(data);
  else if (port < portCount(s.channels)) s.outputs[port - audioOutputPort(s.channels, 0)] = static_cast<float*>(data);
}

void activate(LV2_Handle handle) {
  Lv2Instance& s = *self(handle);
  s.clap.activate(s.sampleRate, s.maxBlock);
  s.steadyTime = 0;
}

void deactivate(LV2_Handle handle) { self(handle)->clap.deactivate(); }

void silence(Lv2Instance& s, uint32_t from, uint32_t to) {
  for (uint32_t c = 0; c < s.channels; ++c)
    if (s.outputs[c]) std::fill(s.outputs[c] + from, s.outputs[c] + to, 0.0f);
}

void run(LV2_Handle handle, uint32_t frames) {
  formats::InProcessPlugin::AudioThreadScope audioThread;
  Lv2Instance& s = *self(handle);
  if (s.latencyPort) *s.latencyPort = static_cast<float>(s.clap.latency());
  if (!s.clap.active()) return silence(s, 0, frames);
  // Some hosts run empty blocks (Qtractor does at start): the changes wait for frames to go with.
  if (frames == 0) return;

  s.params.collect();

  // Settings a host gives before the first block hold from its first frame, as they do for a
  // CLAP host that sets them before activation; later changes glide in as automation does.
  const clap_input_events_t* changes = s.params.events();
  if (!s.clap.processing() && s.params.size() > 0) {
    s.clap.settleParams(*changes);
    changes = &kNoEvents;
  }
  if (s.deltaPort && *s.deltaPort != s.deltaSent) {
    s.deltaSent = *s.deltaPort;
    setDeltaHeld(s.clap.plugin(), s.deltaSent > 0.5f);
  }

  // Editor edits come out as output events, for the UI to write to the host's ports.
  // Longer runs than the plug-in was activated for go in pieces; the parameter changes
  // belong to the first.
  for (uint32_t done = 0; done < frames;) {
    const uint32_t piece = std::min(frames - done, s.clap.maxFrames());
    float* in[2] = {};
    float* out[2] = {};
    for (uint32_t c = 0; c < s.channels; ++c) {
      // CLAP's buffer record has no const; the plug-in only reads its input.
      in[c] = s.inputs[c] ? const_cast<float*>(s.inputs[c]) + done : nullptr;
      out[c] = s.outputs[c] ? s.outputs[c] + done : nullptr;
    }
    const clap_audio_buffer_t input{in, nullptr, s.channels, 0, 0};
    clap_audio_buffer_t output{out, nullptr, s.channels, 0, 0};
    const clap_process_t process{s.steadyTime, piece,  nullptr,
                                 &input,       &output, 1,
                                 1,            done == 0 ? changes : &kNoEvents,
                                 s.clap.edits().sink()};
    if (s.clap.process(process) == CLAP_PROCESS_ERROR) silence(s, done, done + piece);
    done += piece;
    s.steadyTime += piece;
  }
}

void cleanup(LV2_Handle handle) { delete self(handle); }

const void* extensionData(const char* uri) {
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return stateInterface();
  return nullptr;
}

const LV2_Descriptor kDescriptors[kVariantCount] = {
    {kStereoUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
    {kMonoUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
};

}  // namespace
}  // namespace tovik::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index < tovik::lv2::kVariantCount ? &tovik::lv2::kDescriptors[index] : nullptr;
}
