/*
 * Hosts the adapter's LV2 plug-ins in-process through lv2_descriptor. A TestInstance finds the
 * descriptor for a URI, instantiates it with a URID map and an options list, binds every control
 * port to its own control array (filled with the parameter defaults), and activates it. process
 * then feeds a signal through in runs of a chosen length, reconnecting the audio ports at each
 * run's offset. The destructor deactivates and cleans up. testSignal builds a repeatable input for
 * comparing instances.
 */
#include "lv2_test_host.h"

#include <cmath>
#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include "plugin/param_table.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace tovik::lv2::test {

UridMap::UridMap() : map_{this, &UridMap::mapUri} {}

LV2_URID UridMap::map(const char* uri) {
  // IDs start at 1 and grow by one per new URI; emplace keeps an existing entry, so "a", "b", "a"
  // map to 1, 2, 1.
  auto [it, added] = ids_.emplace(uri, static_cast<LV2_URID>(ids_.size() + 1));
  return it->second;
}

LV2_URID UridMap::mapUri(LV2_URID_Map_Handle handle, const char* uri) {
  return static_cast<UridMap*>(handle)->map(uri);
}

TestInstance::TestInstance(const char* uri, std::uint32_t maxBlock, double sampleRate)
    : maxBlock_(static_cast<std::int32_t>(maxBlock)) {
  // Walks the descriptors until lv2_descriptor returns null; if several share the URI, the last
  // one wins.
  for (uint32_t i = 0; const LV2_Descriptor* d = lv2_descriptor(i); ++i)
    if (std::strcmp(d->URI, uri) == 0) descriptor_ = d;
  for (const Variant& v : kVariants)
    if (std::strcmp(v.uri, uri) == 0) channels_ = v.channels;
  // An unknown URI leaves handle_ null, so the destructor does nothing.
  if (descriptor_ == nullptr) return;

  mapFeature_ = {LV2_URID__map, urids_.feature()};
  const LV2_URID atomInt = urids_.map(LV2_ATOM__Int);
  // A maxBlock of 0 offers no maxBlockLength option, as a host without block-length options would;
  // the option points at maxBlock_, which lives as long as the instance.
  if (maxBlock_ > 0)
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__maxBlockLength),
                        sizeof(std::int32_t), atomInt, &maxBlock_});
  // The all-zero entry ends the options list; optionsFeature_ points into options_, so nothing may
  // be appended afterwards.
  options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
  optionsFeature_ = {LV2_OPTIONS__options, options_.data()};
  const LV2_Feature* features[] = {&mapFeature_, &optionsFeature_, nullptr};
  handle_ = descriptor_->instantiate(descriptor_, sampleRate, "/nonexistent/Tovik.lv2/", features);
  if (handle_ == nullptr) return;

  Param params[kNumParams];
  initTovikParams(params);
  // The control ports read control directly, so a test that writes control[...] changes what the
  // next run sees.
  for (int i = 0; i < kNumParams; ++i) control[i] = static_cast<float>(params[i].defaultValue());
  for (std::uint32_t p = 0; p < kFirstAudioPort; ++p)
    descriptor_->connect_port(handle_, p, &control[p]);
  descriptor_->activate(handle_);
}

TestInstance::~TestInstance() {
  if (handle_ == nullptr) return;
  descriptor_->deactivate(handle_);
  descriptor_->cleanup(handle_);
}

std::vector<std::vector<float>> TestInstance::process(const std::vector<std::vector<float>>& input,
                                                      std::uint32_t run, bool inPlace) {
  const std::size_t frames = input.at(0).size();
  std::vector<std::vector<float>> in = input;
  std::vector<std::vector<float>> out(channels_, std::vector<float>(frames, 0.0f));
  // With 3000 frames and a run of 256, this makes eleven runs of 256 and a last one of 184.
  for (std::size_t at = 0; at < frames; at += run) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(run, frames - at));
    for (std::uint32_t c = 0; c < channels_; ++c) {
      // In place, this run's input is copied into the output, and both ports are connected to that
      // one buffer.
      if (inPlace) std::memcpy(out[c].data() + at, in[c].data() + at, n * sizeof(float));
      float* source = inPlace ? out[c].data() + at : in[c].data() + at;
      descriptor_->connect_port(handle_, audioInputPort(c), source);
      descriptor_->connect_port(handle_, audioOutputPort(channels_, c), out[c].data() + at);
    }
    descriptor_->run(handle_, n);
  }
  return out;
}

std::vector<std::vector<float>> testSignal(std::uint32_t channels, std::size_t frames) {
  std::vector<std::vector<float>> signal(channels, std::vector<float>(frames));
  std::uint32_t noise = 12345;
  for (std::uint32_t c = 0; c < channels; ++c)
    for (std::size_t i = 0; i < frames; ++i) {
      // A fixed seed gives every call the same noise, so separate instances get identical input.
      // The top 24 bits are scaled to [0, 1) and centred, adding at most ±0.05. Each channel's
      // tone is 441 + 219·c Hz: 441 Hz on the left and 660 Hz on the right.
      noise = noise * 1664525u + 1013904223u;
      const double t = static_cast<double>(i) / 48000.0;
      signal[c][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * (441.0 + 219.0 * c) * t) +
                                        0.1 * std::sin(2 * M_PI * 3150.0 * t) +
                                        0.1 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5));
    }
  return signal;
}

}  // namespace tovik::lv2::test
