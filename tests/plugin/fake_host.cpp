/*
 * Implements a small in-process CLAP host and the helpers the plug-in tests drive it with.
 * FakeHost fills a clap_host_t and its extension records with capture-less lambdas that find the
 * FakeHost again through host_data, log every call into public counters and vectors, and then null
 * out whichever functions the HostSwitches turn off. Instance makes a plug-in through a factory
 * and destroys it when it goes out of scope. InputEvents, OutputEvents and the memory streams hand
 * the plug-in C records whose ctx points back at the owning object, so that object must stay at
 * one address while the plug-in holds the record; AudioBlock's records point into its own vectors
 * in the same way.
 */
#include "fake_host.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tovik::test {
namespace {

// The C callbacks cannot capture, so each one recovers its FakeHost from the host_data pointer set
// in the constructor.
FakeHost& self(const clap_host_t* host) { return *static_cast<FakeHost*>(host->host_data); }

}  // namespace

// Every function is installed first and the switches null some of them at the end, so one set of
// lambdas serves all configurations. host_data is this, which is why a FakeHost cannot be copied.
FakeHost::FakeHost(HostSwitches s) : switches(s) {
  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.name = "fake host";
  host_.vendor = "tests";
  host_.url = "";
  host_.version = "1.0.0";
  // Records every id asked for, including refused ones. A record is returned only when the id
  // matches and its switch is on; any other id gets nullptr.
  host_.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
    FakeHost& f = self(h);
    f.queriedExtensions.emplace_back(id);
    const HostSwitches& sw = f.switches;
    const auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
    // The returned pointers are the FakeHost's own members, so they stay valid for as long as the
    // FakeHost lives.
    if (is(CLAP_EXT_LOG) && sw.log) return &f.log_;
    if (is(CLAP_EXT_THREAD_CHECK) && sw.threadCheck) return &f.threadCheck_;
    if (is(CLAP_EXT_LATENCY) && sw.latency) return &f.latency_;
    if (is(CLAP_EXT_TAIL) && sw.tail) return &f.tail_;
    if (is(CLAP_EXT_PARAMS) && sw.params) return &f.params_;
    if (is(CLAP_EXT_TRACK_INFO) && sw.trackInfo) return &f.trackInfo_;
    if (is(CLAP_EXT_TIMER_SUPPORT) && sw.timerSupport) return &f.timers_;
    return nullptr;
  };
  host_.request_restart = [](const clap_host_t* h) { ++self(h).restartRequests; };
  host_.request_process = [](const clap_host_t*) {};
  host_.request_callback = [](const clap_host_t* h) { ++self(h).callbackRequests; };

  log_.log = [](const clap_host_t* h, clap_log_severity severity, const char* msg) {
    self(h).logs.emplace_back(severity, msg);
  };
  // The main thread is whichever thread constructed the FakeHost; every other thread counts as the
  // audio thread.
  threadCheck_.is_main_thread = [](const clap_host_t* h) {
    return std::this_thread::get_id() == self(h).mainThread;
  };
  threadCheck_.is_audio_thread = [](const clap_host_t* h) {
    return std::this_thread::get_id() != self(h).mainThread;
  };
  latency_.changed = [](const clap_host_t* h) { ++self(h).latencyChangedCalls; };
  tail_.changed = [](const clap_host_t*) {};
  params_.rescan = [](const clap_host_t* h, clap_param_rescan_flags flags) {
    ++self(h).rescanCalls;
    self(h).lastRescanFlags = flags;
  };
  params_.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
  params_.request_flush = [](const clap_host_t* h) { ++self(h).flushRequests; };
  trackInfo_.get = [](const clap_host_t* h, clap_track_info_t* info) {
    const HostSwitches& sw = self(h).switches;
    // The channel count is filled in even when the flag is off, so a plug-in that reads it without
    // checking the flag still sees trackChannels.
    info->flags = sw.trackChannelsFlagged ? CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL : 0;
    info->audio_channel_count = sw.trackChannels;
    return true;
  };
  // Ids come from the count after the push: the first timer gets 101 and the second 102. The
  // host_surface tests fire on_timer with these ids, so the numbering must stay the same.
  timers_.register_timer = [](const clap_host_t* h, uint32_t period, clap_id* id) {
    FakeHost& f = self(h);
    f.timerPeriods.push_back(period);
    *id = static_cast<clap_id>(100 + f.timerPeriods.size());
    return true;
  };
  timers_.unregister_timer = [](const clap_host_t* h, clap_id id) {
    self(h).unregisteredTimers.push_back(id);
    return true;
  };

  // The extension record itself stays available, but with a null function, which models a
  // partially implemented host extension.
  if (!s.latencyChanged) latency_.changed = nullptr;
  if (!s.tailChanged) tail_.changed = nullptr;
  if (!s.paramsRescan) params_.rescan = nullptr;
  if (!s.paramsRequestFlush) params_.request_flush = nullptr;
  if (!s.trackInfoGet) trackInfo_.get = nullptr;
  if (!s.timerUnregister) timers_.unregister_timer = nullptr;
  if (!s.getExtension) host_.get_extension = nullptr;
  if (!s.requestCallback) host_.request_callback = nullptr;
}

// Only the CLAP_LOG_HOST_MISBEHAVING severity with exactly this text counts; messages at other
// severities never match.
bool FakeHost::logged(const std::string& message) const {
  return std::any_of(logs.begin(), logs.end(), [&](const auto& entry) {
    return entry.first == CLAP_LOG_HOST_MISBEHAVING && entry.second == message;
  });
}

// The plug-in is made with the fixed id. init runs only if creation succeeded and was asked for,
// and its result is ignored.
Instance::Instance(FakeHost& host, const clap_plugin_factory_t* factory, bool init) {
  plugin = factory->create_plugin(factory, host.clapHost(), "org.Velmora.Tovik");
  if (plugin && init) plugin->init(plugin);
}

Instance::~Instance() { destroy(); }

// Clearing the pointer makes a second call a no-op, so the destructor does nothing after an
// explicit destroy.
void Instance::destroy() {
  if (plugin) plugin->destroy(plugin);
  plugin = nullptr;
}

// The sentinel is returned unchanged if get_value writes nothing; get_value's own return is not
// checked.
double Instance::hostValue(clap_id id) const {
  double v = -12345.0;
  params()->get_value(plugin, id, &v);
  return v;
}

// Each event sits in its own byte vector. get returns nullptr for an index at or past the end
// instead of reading out of range.
InputEvents::InputEvents() {
  list_.ctx = this;
  list_.size = [](const clap_input_events_t* l) {
    return static_cast<uint32_t>(static_cast<const InputEvents*>(l->ctx)->events_.size());
  };
  list_.get = [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
    const auto* self = static_cast<const InputEvents*>(l->ctx);
    if (i >= self->events_.size()) return nullptr;
    return reinterpret_cast<const clap_event_header_t*>(self->events_[i].data());
  };
}

// Exactly size bytes are copied, so the header's own size field should match size.
void InputEvents::addRaw(const void* event, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(event);
  events_.emplace_back(p, p + size);
}

void InputEvents::addParamValue(clap_id id, double value, uint32_t time, uint16_t space) {
  clap_event_param_value_t e{};
  // The header is size, time, space, type, then flags 0. The -1 wildcards mean the value is not
  // tied to any one note, port, channel or key.
  e.header = {sizeof e, time, space, CLAP_EVENT_PARAM_VALUE, 0};
  e.param_id = id;
  e.note_id = -1;
  e.port_index = -1;
  e.channel = -1;
  e.key = -1;
  e.value = value;
  addRaw(&e, sizeof e);
}

void InputEvents::addGesture(clap_id id, bool begin) {
  clap_event_param_gesture_t e{};
  // The header type field is 16-bit, so the event type chosen from begin is narrowed. Time is 0 in
  // the core event space.
  e.header = {
      sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID,
      static_cast<uint16_t>(begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END),
      0};
  e.param_id = id;
  addRaw(&e, sizeof e);
}

OutputEvents::OutputEvents() {
  list_.ctx = this;
  list_.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e) {
    auto* self = static_cast<OutputEvents*>(l->ctx);
    const auto* p = reinterpret_cast<const unsigned char*>(e);
    // Copies e->size bytes starting at the header, so the whole event is kept. Every push is
    // accepted.
    self->events.emplace_back(p, p + e->size);
    return true;
  };
}

// Both precisions are allocated and zeroed, but only the one chosen by use32 is wired into the
// buffers. The pointer vectors are filled after the assign calls, so they stay valid as long as
// the channel vectors are not resized. Events stay null until setEvents is called.
AudioBlock::AudioBlock(int channels, uint32_t frames, bool use32) {
  in64.assign(channels, std::vector<double>(frames, 0.0));
  out64.assign(channels, std::vector<double>(frames, 0.0));
  in32.assign(channels, std::vector<float>(frames, 0.0f));
  out32.assign(channels, std::vector<float>(frames, 0.0f));
  for (int c = 0; c < channels; ++c) {
    inPtr64.push_back(in64[c].data());
    outPtr64.push_back(out64[c].data());
    inPtr32.push_back(in32[c].data());
    outPtr32.push_back(out32[c].data());
  }
  input.channel_count = output.channel_count = static_cast<uint32_t>(channels);
  if (use32) {
    input.data32 = inPtr32.data();
    output.data32 = outPtr32.data();
  } else {
    input.data64 = inPtr64.data();
    output.data64 = outPtr64.data();
  }
  // In CLAP, a steady_time of -1 means no steady time is available.
  process.steady_time = -1;
  process.frames_count = frames;
  process.audio_inputs = &input;
  process.audio_outputs = &output;
  process.audio_inputs_count = 1;
  process.audio_outputs_count = 1;
}

MemoryOut::MemoryOut() {
  stream.ctx = this;
  stream.write = [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<MemoryOut*>(s->ctx);
    // The counter goes up before the checks, so failAtCall and acceptZeroAtCall are 0-based call
    // indices. A zero return stores nothing. Otherwise at most maxPerCall bytes are kept: with
    // maxPerCall 3, a 10-byte write returns 3 and the writer has to loop.
    const int call = self->calls++;
    if (call == self->failAtCall) return -1;
    if (call == self->acceptZeroAtCall) return 0;
    const uint64_t n = std::min<uint64_t>(size, static_cast<uint64_t>(self->maxPerCall));
    const auto* p = static_cast<const unsigned char*>(buffer);
    self->bytes.insert(self->bytes.end(), p, p + n);
    return static_cast<int64_t>(n);
  };
}

MemoryIn::MemoryIn(std::vector<unsigned char> data, uint64_t pieceSize)
    : bytes(std::move(data)), piece(pieceSize) {
  stream.ctx = this;
  stream.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<MemoryIn*>(s->ctx);
    // n is the smallest of the request, the piece size and what is left. For example, with 10
    // bytes, piece 4 and pos 8, n is 2; at the end n is 0 and the read returns 0.
    const uint64_t n = std::min<uint64_t>({size, self->piece, self->bytes.size() - self->pos});
    // A read that would end at or past errorAtByte fails without moving pos. With errorAtByte 5
    // and piece 4, the first read returns 4 and the second returns -1.
    if (self->errorAtByte >= 0 && self->pos + n >= static_cast<uint64_t>(self->errorAtByte))
      return -1;
    if (n > 0) std::memcpy(buffer, self->bytes.data() + self->pos, n);
    self->pos += n;
    return static_cast<int64_t>(n);
  };
}

// Produces 80 bytes: the bit pattern of each of the 10 doubles, lowest byte first. Shifting builds
// a little-endian layout whatever the machine's byte order.
std::vector<unsigned char> stateBytes(const double (&values)[10]) {
  std::vector<unsigned char> out;
  for (double v : values) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  }
  return out;
}

std::vector<unsigned char> saveState(const Instance& instance) {
  MemoryOut out;
  // A failed save returns an empty vector, which cannot be told apart from a successful save that
  // wrote nothing.
  if (!instance.state()->save(instance.plugin, &out.stream)) return {};
  return out.bytes;
}

bool loadState(const Instance& instance, std::vector<unsigned char> bytes, uint64_t piece) {
  // piece caps every read, so a load can be made to arrive in small chunks.
  MemoryIn in(std::move(bytes), piece);
  return instance.state()->load(instance.plugin, &in.stream);
}

}  // namespace tovik::test
