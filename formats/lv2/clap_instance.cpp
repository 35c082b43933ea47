/*
 * Wraps InProcessPlugin for the LV2 plug-in. create builds it from the clap_entry linked into this
 * module, registers this object for host events, and requires the chosen layout to give exactly
 * one input port of the wanted width. activate and deactivate bracket CLAP activation. Processing
 * starts on the first process call and ends in deactivate. State passes through byte streams, and
 * pump forwards main-thread work and inactive flushes, sending flush output to edits_.
 */
#include "formats/lv2/clap_instance.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" const clap_plugin_entry_t clap_entry;

namespace tovik::lv2 {
namespace {

// Appends every byte and reports them all written; ctx is the vector saveState cleared.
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

// Copies what is left, at most `size`: with 10 bytes and `at` at 8, a 4-byte read gets 2, and
// later reads get 0.
int64_t readBytes(const clap_istream_t* stream, void* buffer, uint64_t size) {
  auto* cursor = static_cast<ReadCursor*>(stream->ctx);
  const std::size_t n = std::min<std::size_t>(size, cursor->size - cursor->at);
  std::memcpy(buffer, cursor->data + cursor->at, n);
  cursor->at += n;
  return static_cast<int64_t>(n);
}

}  // namespace

// Ends processing and activation before the members are destroyed, while host_ still holds the
// plug-in.
ClapInstance::~ClapInstance() {
  if (host_ && host_->ok() && active_) deactivate();
}

bool ClapInstance::create(const char* bundlePath, std::uint32_t channels) {
  // nothrow new: failed allocation shows up as a null host_ and a false result.
  host_.reset(new (std::nothrow) formats::InProcessPlugin(clap_entry, bundlePath));
  if (!host_ || !host_->ok()) return false;
  host_->setEvents(this);
  if (!host_->selectChannels(channels)) return false;
  // Make sure the configuration took: LV2's ports are fixed.
  const auto* ports = static_cast<const clap_plugin_audio_ports_t*>(
      plugin()->get_extension(plugin(), CLAP_EXT_AUDIO_PORTS));
  clap_audio_port_info_t info{};
  // Exactly one input port, with the requested width, must exist.
  return ports && ports->count(plugin(), true) == 1 && ports->get(plugin(), 0, true, &info) &&
         info.channel_count == channels;
}

// Acts only on an active instance that has not started processing; otherwise it does nothing.
// After the flush, the plug-in is reset.
void ClapInstance::settleParams(const clap_input_events_t& events) {
  if (!active_ || processing_ || host_->params() == nullptr || host_->params()->flush == nullptr)
    return;
  host_->params()->flush(plugin(), &events, edits_.sink());
  plugin()->reset(plugin());
}

bool ClapInstance::activate(double sampleRate, std::uint32_t maxFrames) {
  if (active_) return true;
  // Serves pending requests while still inactive, so a waiting flush is delivered before
  // activation.
  pump();
  if (!plugin()->activate(plugin(), sampleRate, 1, maxFrames)) return false;
  active_ = true;
  processing_ = false;
  maxFrames_ = maxFrames;
  // Read after activation; 0 when the plug-in has no latency extension.
  latency_ = host_->latency() ? host_->latency()->get(plugin()) : 0;
  return true;
}

void ClapInstance::deactivate() {
  if (!active_) return;
  // LV2 calls deactivate outside run, with the audio thread idle: processing ends here.
  if (processing_) plugin()->stop_processing(plugin());
  processing_ = false;
  plugin()->deactivate(plugin());
  active_ = false;
  // Runs after active_ is false, so a flush requested while active is delivered now.
  pump();
}

clap_process_status ClapInstance::process(const clap_process_t& data) {
  if (!processing_) {
    // If start fails, processing_ stays false and the next call tries again.
    if (!plugin()->start_processing(plugin())) return CLAP_PROCESS_ERROR;
    processing_ = true;
  }
  return plugin()->process(plugin(), &data);
}

bool ClapInstance::saveState(std::vector<std::uint8_t>& out) const {
  out.clear();
  const clap_ostream_t stream{&out, writeBytes};
  return host_->state() && host_->state()->save(plugin(), &stream);
}

bool ClapInstance::loadState(const void* data, std::size_t size) {
  // The stream reads the caller's bytes in place.
  ReadCursor cursor{static_cast<const std::uint8_t*>(data), size, 0};
  const clap_istream_t stream{&cursor, readBytes};
  const bool loaded = host_->state() && host_->state()->load(plugin(), &stream);
  // Serves on-main-thread requests that the load raised.
  pump();
  return loaded;
}

void ClapInstance::pump() { host_->pump(active_, edits_.sink()); }

// False while no UI has set a resize hook.
bool ClapInstance::resizeRequested(std::uint32_t width, std::uint32_t height) {
  return ui_.requestResize && ui_.requestResize(ui_.context, width, height);
}

}  // namespace tovik::lv2
