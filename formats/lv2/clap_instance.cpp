#include "formats/lv2/clap_instance.h"

#include <cstring>

extern "C" const clap_plugin_entry_t clap_entry;

namespace tovik::lv2 {
namespace {

int64_t writeBytes(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(stream->ctx);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  out->insert(out->end(), bytes, bytes + size);
  return static_cast<int64_t>(size);
}

struct ReadCursor {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

int64_t readBytes(const clap_istream_t* stream, void* buffer, uint64_t size) {
  auto* cursor = static_cast<ReadCursor*>(stream->ctx);
  const std::size_t n = std::min<std::size_t>(size, cursor->size - cursor->at);
  std::memcpy(buffer, cursor->data + cursor->at, n);
  cursor->at += n;
  return static_cast<int64_t>(n);
}

template <typename Ext>
const Ext* extension(const clap_plugin_t* plugin, const char* id) {
  return static_cast<const Ext*>(plugin->get_extension(plugin, id));
}

}  // namespace

ClapInstance::~ClapInstance() {
  if (plugin_) {
    if (active_) deactivate();
    plugin_->destroy(plugin_);
  }
  if (entryInitialised_) clap_entry.deinit();
}

bool ClapInstance::create(const char* bundlePath, int channels) {
  initHostRecord(record_, channels);
  if (!clap_entry.init(bundlePath)) return false;
  entryInitialised_ = true;
  const auto* factory =
      static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin_descriptor_t* descriptor =
      factory ? factory->get_plugin_descriptor(factory, 0) : nullptr;
  if (descriptor == nullptr) return false;
  plugin_ = factory->create_plugin(factory, &record_.host, descriptor->id);
  if (plugin_ == nullptr) return false;
  if (!plugin_->init(plugin_)) return false;
  // The plug-in picks its configuration from the track's channels; make sure it did.
  const auto* ports = extension<clap_plugin_audio_ports_t>(plugin_, CLAP_EXT_AUDIO_PORTS);
  clap_audio_port_info_t info{};
  return ports && ports->count(plugin_, true) == 1 && ports->get(plugin_, 0, true, &info) &&
         info.channel_count == static_cast<uint32_t>(channels);
}

bool ClapInstance::activate(double sampleRate, std::uint32_t maxFrames) {
  if (active_) return true;
  runMainThreadCallback();
  if (!plugin_->activate(plugin_, sampleRate, 1, maxFrames)) return false;
  active_ = true;
  processing_ = false;
  maxFrames_ = maxFrames;
  record_.restartRequested = false;
  readLatency();
  return true;
}

void ClapInstance::deactivate() {
  if (!active_) return;
  // LV2 calls deactivate outside run, with the audio thread idle: processing ends here.
  if (processing_) plugin_->stop_processing(plugin_);
  processing_ = false;
  plugin_->deactivate(plugin_);
  active_ = false;
  runMainThreadCallback();
}

clap_process_status ClapInstance::process(const clap_process_t& data) {
  if (!processing_) {
    if (!plugin_->start_processing(plugin_)) return CLAP_PROCESS_ERROR;
    processing_ = true;
  }
  return plugin_->process(plugin_, &data);
}

bool ClapInstance::saveState(std::vector<std::uint8_t>& out) const {
  const auto* state = extension<clap_plugin_state_t>(plugin_, CLAP_EXT_STATE);
  out.clear();
  const clap_ostream_t stream{&out, writeBytes};
  return state && state->save(plugin_, &stream);
}

bool ClapInstance::loadState(const void* data, std::size_t size) {
  const auto* state = extension<clap_plugin_state_t>(plugin_, CLAP_EXT_STATE);
  ReadCursor cursor{static_cast<const std::uint8_t*>(data), size, 0};
  const clap_istream_t stream{&cursor, readBytes};
  const bool loaded = state && state->load(plugin_, &stream);
  runMainThreadCallback();
  return loaded;
}

void ClapInstance::runMainThreadCallback() {
  if (plugin_ && record_.callbackRequested.exchange(false)) plugin_->on_main_thread(plugin_);
}

void ClapInstance::readLatency() {
  const auto* latency = extension<clap_plugin_latency_t>(plugin_, CLAP_EXT_LATENCY);
  latency_ = latency ? latency->get(plugin_) : 0;
}

}  // namespace tovik::lv2
