/*
 * Runs the plug-in inside the adapter's own process. The constructor initialises the module entry,
 * creates the factory's first plug-in with a host record whose host_data points back at this
 * object, initialises it and caches its extensions. The plug-in's host calls are static functions
 * that find the object through self(). They either set atomic flags (callback, flush) that pump()
 * consumes on the main thread, or forward to HostEvents. Timers and descriptors the plug-in
 * registers sit in fixed slot arrays under watchLock_, and the adapter reads copies through
 * timers() and fds() after watchesChanged.
 */
#include "formats/common/in_process_plugin.h"

#include <cstdio>
#include <cstring>

namespace tovik::formats {
namespace {

// Per-thread flag, so is_audio_thread answers for the calling thread only; it is true only inside
// an AudioThreadScope.
thread_local bool tIsAudioThread = false;

// Yields null when the plug-in or its get_extension is absent, so each cached extension pointer is
// either usable or null.
template <class T>
const T* extension(const clap_plugin_t* plugin, const char* id) {
  if (plugin == nullptr || plugin->get_extension == nullptr) return nullptr;
  return static_cast<const T*>(plugin->get_extension(plugin, id));
}

}  // namespace

InProcessPlugin::AudioThreadScope::AudioThreadScope() { tIsAudioThread = true; }
InProcessPlugin::AudioThreadScope::~AudioThreadScope() { tIsAudioThread = false; }

// host_data is set to this in the constructor, so every host callback reaches its owning object;
// copying is deleted, which keeps that pointer valid for the object's life.
InProcessPlugin& InProcessPlugin::self(const clap_host_t* host) {
  return *static_cast<InProcessPlugin*>(host->host_data);
}

// The host record is filled before create_plugin because the plug-in may call host functions
// during creation and init. request_restart is passed on as a latency change, and request_process
// is ignored.
InProcessPlugin::InProcessPlugin(const clap_plugin_entry_t& entry, const char* modulePath)
    : entry_(entry), mainThread_(std::this_thread::get_id()) {
  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.name = "Tovik format adapter";
  host_.vendor = "Velmora";
  host_.url = "";
  host_.version = "1";
  host_.get_extension = &InProcessPlugin::hostExtension;
  host_.request_restart = [](const clap_host_t* h) {
    if (self(h).events_) self(h).events_->latencyChanged();
  };
  host_.request_process = [](const clap_host_t*) {};
  host_.request_callback = [](const clap_host_t* h) { self(h).callbackRequested_.store(true); };

  // entryInitialised_ is set only after a successful init, so the destructor's deinit is paired
  // with it. Every early return leaves plugin_ null, which makes ok() false.
  if (entry_.init == nullptr || !entry_.init(modulePath ? modulePath : "")) return;
  entryInitialised_ = true;
  const auto* factory = static_cast<const clap_plugin_factory_t*>(
      entry_.get_factory ? entry_.get_factory(CLAP_PLUGIN_FACTORY_ID) : nullptr);
  // Only the factory's first descriptor, index 0, is ever created.
  if (factory == nullptr || factory->get_plugin_count(factory) < 1) return;
  const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
  if (descriptor == nullptr) return;
  const clap_plugin_t* plugin = factory->create_plugin(factory, &host_, descriptor->id);
  if (plugin == nullptr) return;
  // A plug-in whose init fails is destroyed here and plugin_ stays null, so the destructor never
  // destroys it a second time.
  if (!plugin->init(plugin)) {
    plugin->destroy(plugin);
    return;
  }
  plugin_ = plugin;
  // Queried once, after init; each extension the plug-in lacks stays null.
  params_ = extension<clap_plugin_params_t>(plugin_, CLAP_EXT_PARAMS);
  state_ = extension<clap_plugin_state_t>(plugin_, CLAP_EXT_STATE);
  latency_ = extension<clap_plugin_latency_t>(plugin_, CLAP_EXT_LATENCY);
  tail_ = extension<clap_plugin_tail_t>(plugin_, CLAP_EXT_TAIL);
  gui_ = extension<clap_plugin_gui_t>(plugin_, CLAP_EXT_GUI);
  portsConfig_ = extension<clap_plugin_audio_ports_config_t>(plugin_, CLAP_EXT_AUDIO_PORTS_CONFIG);
  render_ = extension<clap_plugin_render_t>(plugin_, CLAP_EXT_RENDER);
  timerSupport_ = extension<clap_plugin_timer_support_t>(plugin_, CLAP_EXT_TIMER_SUPPORT);
  fdSupport_ = extension<clap_plugin_posix_fd_support_t>(plugin_, CLAP_EXT_POSIX_FD_SUPPORT);
}

// The plug-in is destroyed before the entry's deinit, so none of its code runs after its module is
// deinitialised.
InProcessPlugin::~InProcessPlugin() {
  if (plugin_) plugin_->destroy(plugin_);
  if (entryInitialised_ && entry_.deinit) entry_.deinit();
}

// Selects the first configuration whose main input and main output both have `channels` channels.
// For channels 2, a 2-in/2-out configuration is selected and a 1-in/2-out one is skipped. Returns
// false if any of the three functions is missing or nothing matches.
bool InProcessPlugin::selectChannels(uint32_t channels) {
  if (portsConfig_ == nullptr || portsConfig_->count == nullptr || portsConfig_->get == nullptr ||
      portsConfig_->select == nullptr)
    return false;
  const uint32_t count = portsConfig_->count(plugin_);
  for (uint32_t i = 0; i < count; ++i) {
    clap_audio_ports_config_t config{};
    if (!portsConfig_->get(plugin_, i, &config)) continue;
    if (config.has_main_input && config.has_main_output &&
        config.main_input_channel_count == channels && config.main_output_channel_count == channels)
      return portsConfig_->select(plugin_, config.id);
  }
  return false;
}

// Each exchange clears its flag, so one request is served once. A flush is consumed only while
// inactive; when active, the flag is left set for a later inactive pump.
void InProcessPlugin::pump(bool active, const clap_output_events_t* out) {
  if (plugin_ == nullptr || !isMainThread()) return;
  if (callbackRequested_.exchange(false) && plugin_->on_main_thread)
    plugin_->on_main_thread(plugin_);
  if (!active && flushRequested_.exchange(false) && params_ && params_->flush) {
    // An empty input list (count 0, get null), static so it outlives the call.
    static const clap_input_events_t kNoEvents{
        nullptr, [](const clap_input_events_t*) -> uint32_t { return 0; },
        [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; }};
    params_->flush(plugin_, &kNoEvents, out);
  }
}

// Non-free slots are packed to the front of `out` in slot order; the result is 0 to kMaxTimers.
int InProcessPlugin::timers(Timer (&out)[kMaxTimers]) const {
  std::lock_guard<std::mutex> lock(watchLock_);
  int n = 0;
  for (const Timer& t : timers_)
    if (t.id != CLAP_INVALID_ID) out[n++] = t;
  return n;
}

int InProcessPlugin::fds(Fd (&out)[kMaxFds]) const {
  std::lock_guard<std::mutex> lock(watchLock_);
  int n = 0;
  for (const Fd& f : fds_)
    if (f.fd >= 0) out[n++] = f;
  return n;
}

// Uses the first free slot and returns false when all kMaxTimers are taken. A period of 0 becomes
// 1 ms. Ids count up from 1 and are not reused. watchesChanged runs after the lock is released, so
// the adapter can call timers() from it without locking the non-recursive mutex twice.
bool InProcessPlugin::registerTimer(const clap_host_t* host, uint32_t periodMs, clap_id* id) {
  InProcessPlugin& me = self(host);
  if (id == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(me.watchLock_);
    Timer* free = nullptr;
    for (Timer& t : me.timers_)
      if (t.id == CLAP_INVALID_ID) {
        free = &t;
        break;
      }
    if (free == nullptr) return false;
    free->id = me.nextTimerId_++;
    free->periodMs = periodMs < 1 ? 1 : periodMs;
    *id = free->id;
  }
  if (me.events_) me.events_->watchesChanged();
  return true;
}

// Clears every slot holding this id; returns false when none did.
bool InProcessPlugin::unregisterTimer(const clap_host_t* host, clap_id id) {
  InProcessPlugin& me = self(host);
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(me.watchLock_);
    for (Timer& t : me.timers_)
      if (t.id == id) {
        t = Timer{};
        found = true;
      }
  }
  if (found && me.events_) me.events_->watchesChanged();
  return found;
}

// Rejects negative descriptors and any descriptor already present, even one found after a free
// slot, because the loop scans every slot.
bool InProcessPlugin::registerFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags) {
  InProcessPlugin& me = self(host);
  if (fd < 0) return false;
  {
    std::lock_guard<std::mutex> lock(me.watchLock_);
    Fd* free = nullptr;
    for (Fd& f : me.fds_) {
      if (f.fd == fd) return false;  // already registered: modify_fd is the call for that
      if (f.fd < 0 && free == nullptr) free = &f;
    }
    if (free == nullptr) return false;
    *free = Fd{fd, flags};
  }
  if (me.events_) me.events_->watchesChanged();
  return true;
}

// Changes the flags in place without calling watchesChanged; the new flags show up in the next
// fds() copy. Negative or unregistered descriptors return false.
bool InProcessPlugin::modifyFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags) {
  InProcessPlugin& me = self(host);
  std::lock_guard<std::mutex> lock(me.watchLock_);
  for (Fd& f : me.fds_)
    if (f.fd == fd && fd >= 0) {
      f.flags = flags;
      return true;
    }
  return false;
}

bool InProcessPlugin::unregisterFd(const clap_host_t* host, int fd) {
  InProcessPlugin& me = self(host);
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(me.watchLock_);
    for (Fd& f : me.fds_)
      if (f.fd == fd && fd >= 0) {
        f = Fd{};
        found = true;
      }
  }
  if (found && me.events_) me.events_->watchesChanged();
  return found;
}

// The tables are function statics shared by every instance. Each callback finds its own instance
// through self(h), so one table serves all of them.
const void* InProcessPlugin::hostExtension(const clap_host_t* /*host*/, const char* id) {
  if (id == nullptr) return nullptr;
  // Only warnings and worse reach stderr.
  static const clap_host_log_t kLog{[](const clap_host_t*, clap_log_severity severity, const char* msg) {
    if (severity >= CLAP_LOG_WARNING && msg) std::fprintf(stderr, "Tovik: %s\n", msg);
  }};
  // Main thread means the constructing thread; audio thread means inside an AudioThreadScope.
  static const clap_host_thread_check_t kThreadCheck{
      [](const clap_host_t* h) { return self(h).isMainThread(); },
      [](const clap_host_t*) { return tIsAudioThread; }};
  static const clap_host_latency_t kLatency{[](const clap_host_t* h) {
    if (self(h).events_) self(h).events_->latencyChanged();
  }};
  static const clap_host_tail_t kTail{[](const clap_host_t*) {}};
  // Rescans are forwarded, clears are ignored, and a flush request only sets the flag that pump()
  // consumes.
  static const clap_host_params_t kParams{
      [](const clap_host_t* h, clap_param_rescan_flags flags) {
        if (self(h).events_) self(h).events_->paramsRescanned(flags);
      },
      [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
      [](const clap_host_t* h) { self(h).flushRequested_.store(true); }};
  static const clap_host_state_t kState{[](const clap_host_t* h) {
    if (self(h).events_) self(h).events_->stateDirty();
  }};
  // Resize is forwarded and is refused when no events receiver is set; show and hide requests are
  // always refused.
  static const clap_host_gui_t kGui{
      [](const clap_host_t*) {},
      [](const clap_host_t* h, uint32_t width, uint32_t height) {
        return self(h).events_ != nullptr && self(h).events_->resizeRequested(width, height);
      },
      [](const clap_host_t*) { return false; }, [](const clap_host_t*) { return false; },
      [](const clap_host_t*, bool) {}};
  static const clap_host_timer_support_t kTimers{&InProcessPlugin::registerTimer,
                                                 &InProcessPlugin::unregisterTimer};
  if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &kLog;
  if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &kThreadCheck;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatency;
  if (std::strcmp(id, CLAP_EXT_TAIL) == 0) return &kTail;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kState;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kGui;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimers;
#ifndef _WIN32
  // Descriptor support is offered only where _WIN32 is not defined.
  static const clap_host_posix_fd_support_t kFds{&InProcessPlugin::registerFd, &InProcessPlugin::modifyFd,
                                                 &InProcessPlugin::unregisterFd};
  if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &kFds;
#endif
  return nullptr;
}

}  // namespace tovik::formats
