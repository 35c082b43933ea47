#pragma once
// Our CLAP binding: one plug-in instance behind a clap_plugin record. It owns the parameter
// objects, the queues between threads, the host proxy, the idle timer, the I/O configurations
// and the 64-bit buffers, and calls the plug-in's hooks at the CLAP moments.
//
// A plug-in derives from PluginBinding, passes its FrameworkConfig, initialises its
// parameters in its constructor and overrides the hooks it needs.

#include <atomic>
#include <cstdint>

#include "framework/block_buffers.h"
#include "framework/clap/clap.h"
#include "framework/framework_config.h"
#include "framework/host_identity.h"
#include "framework/host_proxy.h"
#include "framework/idle_timer.h"
#include "framework/io_configs.h"
#include "framework/main_thread_tasks.h"
#include "framework/param.h"
#include "framework/param_queues.h"

namespace tovik {

// What the factory hands the instance: the descriptor, then the host.
struct PluginPair {
  const clap_plugin_descriptor_t* descriptor;
  const clap_host_t* host;
};

inline constexpr int kMaxParams = 16;

class PluginBinding {
 public:
  PluginBinding(const FrameworkConfig& config, const PluginPair& pair);
  virtual ~PluginBinding();
  PluginBinding(const PluginBinding&) = delete;
  PluginBinding& operator=(const PluginBinding&) = delete;

  const clap_plugin_t* clapPlugin() const { return &plugin_; }
  // As given at construction (editor size and limits are read from here).
  const FrameworkConfig& config() const { return config_; }

  int paramCount() const { return paramCount_; }
  Param& param(int index) { return params_[index]; }
  const Param& param(int index) const { return params_[index]; }

  // Editor edits, main thread: begin, any number of values (normalised), end.
  void beginParamEdit(int index);
  void setParamFromEditor(int index, double normalised);
  void endParamEdit(int index);

  // Processor services.
  double sampleRate() const { return sampleRate_; }
  bool isOffline() const { return offline_.load(std::memory_order_relaxed); }
  bool isActive() const { return active_.load(std::memory_order_relaxed); }
  int latency() const { return latency_.load(std::memory_order_relaxed); }
  // Stores the latency. A value the host does not know yet is announced by the next
  // activation (latency `changed`); set while active, it first asks the host for a restart.
  void setLatency(int samples);

  const HostProxy& hostProxy() const { return host_; }
  const IoConfigs& ioConfigs() const { return io_; }
  // The host's name and packed version, as read at construction.
  const HostIdentity& hostIdentity() const { return hostIdentity_; }

  // The preset slots of the configuration: empty, named "empty"; none is ever stored or
  // offered to the host (there is no preset extension).
  int presetCount() const { return config_.presetCount; }
  static constexpr const char* presetName(int /*index*/) { return "empty"; }

 protected:
  // Audio thread, once per process call after the host's events are applied (more than once
  // only for a block longer than kMaxPieceFrames, in consecutive pieces).
  virtual void processBlock(const double* const* inputs, double* const* outputs, int nFrames,
                            int connectedOutputs) = 0;
  // Main thread during activate (after the activation hook) and audio thread on CLAP reset.
  virtual void onReset() {}
  // Main thread: activate (true), deactivate (false).
  virtual void onActivate(bool /*activated*/) {}
  // Main thread, after a state chunk was loaded completely.
  virtual void onStateRestored() {}
  // Main thread, every idle tick, after the queued host values went to onParamValueForEditor.
  virtual void onIdle() {}
  virtual void onParamValueForEditor(int /*index*/, double /*plain*/) {}
  // Asked on every get_extension before any standard id; null lets the standard ones answer.
  virtual const void* extensionLookup(const char* /*id*/) { return nullptr; }
  // The GUI extension once there is an editor; null until then.
  virtual const clap_plugin_gui_t* guiExtension() { return nullptr; }
  // The posix-fd-support extension, for a plug-in that has descriptors for the host to watch.
  virtual const clap_plugin_posix_fd_support_t* posixFdExtension() { return nullptr; }
  // Main thread: a host timer other than the idle tick's fired (one the plug-in registered).
  virtual void onOtherTimer(clap_id /*timerId*/) {}
  // Main thread, at the start of destroy, before deactivation (the editor closes here).
  virtual void onDestroying() {}
  // Main thread, in on_main_thread after the queued tasks: work deferred out of a host callback.
  virtual void onHostCallback() {}
  // Main thread, right after each idle tick's onIdle.
  virtual void afterIdleTick() {}

  // Main thread, after each idle tick: whether the plug-in's side (the editor) can do with the
  // slow tick once no audio comes; an open editor that is drawing or handling input says no.
  virtual bool idleMayRest() const { return true; }
  // Main thread: the idle tick back at full pace at once (input arrived while it rested).
  void wakeIdleTick();

  // Whether the host's timer drives the idle tick; without it a plug-in may run the tick from
  // a clock of its own (main thread).
  bool idleTickFromHost() const { return timer_.running(); }
  void runIdleTick() { idleTick(); }

 private:
  friend struct BindingCalls;

  // CLAP plug-in calls.
  bool init();
  void destroy();
  bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  void deactivate();
  bool startProcessing();
  void stopProcessing();
  void reset();
  clap_process_status process(const clap_process_t* process);
  const void* getExtension(const char* id);
  void onMainThread();

  // Extensions.
  bool stateSave(const clap_ostream_t* stream);
  bool stateLoad(const clap_istream_t* stream);
  bool renderSet(int32_t mode);
  bool paramInfo(uint32_t index, clap_param_info_t* info) const;
  bool paramValue(clap_id id, double* value) const;
  bool paramValueToText(clap_id id, double value, char* out, uint32_t capacity) const;
  bool paramTextToValue(clap_id id, const char* text, double* value) const;
  void paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out);
  bool selectIoConfig(clap_id id);
  void onTimer(clap_id timerId);
  // The idle timer's tick: queued host values to the editor, then onIdle.
  void idleTick();
  // After a tick: the period the tick needs now, applied outside the tick's own callback.
  void paceIdleTick();
  void applyIdlePeriod(uint32_t periodMs);

  void queueEdit(EditKind kind, int index, double value);
  static void requestRestartTask(void* binding);
  static void requestFlushTask(void* binding);

  clap_plugin_t plugin_;
  FrameworkConfig config_;
  HostProxy host_;
  HostIdentity hostIdentity_;
  int paramCount_;
  Param params_[kMaxParams];
  IoConfigs io_;
  IdleTimer timer_;
  MainThreadTasks tasks_;
  BlockBuffers buffers_;
  ParamChangeQueue toEditor_;
  EditorEditQueue toHost_;

  double sampleRate_ = 0.0;
  bool initialised_ = false;
  bool hostHasTail_ = false;
  std::atomic<bool> active_{false};
  std::atomic<bool> processing_{false};
  std::atomic<bool> offline_{false};
  std::atomic<bool> destroying_{false};
  std::atomic<int> latency_{0};
  // The audio thread's only part in pacing the idle tick: a mark that it processed.
  std::atomic<bool> processed_{false};
  std::atomic<bool> idleResting_{false};
  std::atomic<bool> idleWakeWanted_{false};  // a host value arrived off the main thread
  int quietTicks_ = 0;      // fast ticks since the last process call
  bool inIdleTick_ = false;
  uint32_t wantedIdlePeriod_ = IdleTimer::kPeriodMs;
  int announcedLatency_ = 0;  // what the host can know: the configured or last announced value
};

}  // namespace tovik
