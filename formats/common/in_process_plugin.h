#pragma once
// Tovik's CLAP plug-in driven in-process by a format adapter: created through the module's own
// CLAP entry, with a host record of ours whose calls reach the adapter as plain notifications.
// The adapter translates; every engine, parameter, state and editor behaviour stays the CLAP
// plug-in's.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "framework/clap/clap.h"

namespace tovik::formats {

// What the plug-in asked of its host, delivered to the adapter. Called on the thread the
// plug-in called from (main thread for all but requestCallback and flushRequested).
class HostEvents {
 public:
  virtual ~HostEvents() = default;
  virtual void latencyChanged() {}
  virtual void paramsRescanned(uint32_t /*flags*/) {}
  virtual void stateDirty() {}
  virtual bool resizeRequested(uint32_t /*width*/, uint32_t /*height*/) { return false; }
  // A descriptor or timer was added or removed: the adapter's run loop registrations follow.
  virtual void watchesChanged() {}
};

class InProcessPlugin {
 public:
  static constexpr int kMaxTimers = 8;
  static constexpr int kMaxFds = 8;
  struct Timer {
    clap_id id = CLAP_INVALID_ID;
    uint32_t periodMs = 0;
  };
  struct Fd {
    int fd = -1;
    clap_posix_fd_flags_t flags = 0;
  };

  // Creates and initialises the plug-in; ok() says whether that worked. The calling thread is
  // the main thread from then on.
  InProcessPlugin(const clap_plugin_entry_t& entry, const char* modulePath);
  ~InProcessPlugin();
  InProcessPlugin(const InProcessPlugin&) = delete;
  InProcessPlugin& operator=(const InProcessPlugin&) = delete;

  bool ok() const { return plugin_ != nullptr; }
  const clap_plugin_t* plugin() const { return plugin_; }
  const clap_plugin_descriptor_t* descriptor() const { return plugin_ ? plugin_->desc : nullptr; }
  void setEvents(HostEvents* events) { events_ = events; }

  // The plug-in's extensions (null when absent).
  const clap_plugin_params_t* params() const { return params_; }
  const clap_plugin_state_t* state() const { return state_; }
  const clap_plugin_latency_t* latency() const { return latency_; }
  const clap_plugin_tail_t* tail() const { return tail_; }
  const clap_plugin_gui_t* gui() const { return gui_; }
  const clap_plugin_audio_ports_config_t* portsConfig() const { return portsConfig_; }
  const clap_plugin_render_t* render() const { return render_; }
  const clap_plugin_timer_support_t* timerSupport() const { return timerSupport_; }
  const clap_plugin_posix_fd_support_t* fdSupport() const { return fdSupport_; }

  bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // Selects the audio-ports configuration whose main ports carry `channels` each way.
  bool selectChannels(uint32_t channels);

  // Main thread: on_main_thread when the plug-in asked for it, and a parameter flush when it
  // asked for one and the plug-in is not active (when active, the next process delivers).
  // `out` receives what the flush produces (the editor's edits).
  void pump(bool active, const clap_output_events_t* out);

  // Marks the calling thread as the audio thread while it lives.
  class AudioThreadScope {
   public:
    AudioThreadScope();
    ~AudioThreadScope();
  };

  // Copies of the registered timers and descriptors; the count is returned.
  int timers(Timer (&out)[kMaxTimers]) const;
  int fds(Fd (&out)[kMaxFds]) const;

 private:
  static InProcessPlugin& self(const clap_host_t* host);
  static const void* hostExtension(const clap_host_t* host, const char* id);
  static bool registerTimer(const clap_host_t* host, uint32_t periodMs, clap_id* id);
  static bool unregisterTimer(const clap_host_t* host, clap_id id);
  static bool registerFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  static bool modifyFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  static bool unregisterFd(const clap_host_t* host, int fd);

  clap_host_t host_{};
  const clap_plugin_entry_t& entry_;
  bool entryInitialised_ = false;
  const clap_plugin_t* plugin_ = nullptr;
  std::thread::id mainThread_;
  HostEvents* events_ = nullptr;
  std::atomic<bool> callbackRequested_{false};
  std::atomic<bool> flushRequested_{false};

  const clap_plugin_params_t* params_ = nullptr;
  const clap_plugin_state_t* state_ = nullptr;
  const clap_plugin_latency_t* latency_ = nullptr;
  const clap_plugin_tail_t* tail_ = nullptr;
  const clap_plugin_gui_t* gui_ = nullptr;
  const clap_plugin_audio_ports_config_t* portsConfig_ = nullptr;
  const clap_plugin_render_t* render_ = nullptr;
  const clap_plugin_timer_support_t* timerSupport_ = nullptr;
  const clap_plugin_posix_fd_support_t* fdSupport_ = nullptr;

  mutable std::mutex watchLock_;  // main thread only in practice; cheap insurance
  Timer timers_[kMaxTimers];
  Fd fds_[kMaxFds];
  clap_id nextTimerId_ = 1;
};

}  // namespace tovik::formats
