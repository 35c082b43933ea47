#pragma once
// One Tovik behind a VST3 component and its edit controller: the CLAP plug-in running
// in-process, its parameters as the host sees them, and what must reach the host on the
// main thread (the editor's edits, a changed latency, new values, a dirty state).
// The component creates it; the controller finds it through the connection's message.

#include <atomic>
#include <cstdint>
#include <memory>

#include "formats/common/in_process_plugin.h"
#include "formats/vst3/param_map.h"
#include "framework/spsc_queue.h"
#include "travesty/edit_controller.h"

namespace tovik::vst3 {

class Instance final : public formats::HostEvents, public std::enable_shared_from_this<Instance> {
 public:
  // Main thread. Null when the plug-in cannot be created.
  static std::shared_ptr<Instance> create();
  // The live instance with this key, or null: a forged or stale key finds nothing.
  static std::shared_ptr<Instance> find(int64_t key);

  Instance();
  ~Instance() override;

  int64_t key() const { return reinterpret_cast<int64_t>(this); }
  formats::InProcessPlugin& plugin() { return plugin_; }
  const ParamMap& params() const { return params_; }
  // The size of the plug-in's state: a state of any other size is not ours.
  std::size_t stateSize() const { return stateSize_; }

  // Set by the component around activation; read from every thread.
  std::atomic<bool> active{false};

  // The controller's component handler (main thread); a reference is held. Null releases it.
  void setHandler(v3_component_handler** handler);
  // Main thread: the plug-in's callbacks, a pending flush, then what the host must hear.
  void pump();
  // A host's value for one parameter, from the main thread while inactive.
  bool setFromMainThread(clap_id id, double clapValue);
  // The editor's edits land here from process or flush (audio thread, or main when inactive).
  const clap_output_events_t* editSink() const { return &editSink_; }
  // The view's hooks: resize requests and run-loop changes go to it while it is set.
  void setViewEvents(formats::HostEvents* view) { view_ = view; }

 private:
  struct Edit {
    uint16_t type = 0;
    clap_id id = 0;
    double value = 0.0;
  };

  void latencyChanged() override { latencyCheck_.store(true); }
  void paramsRescanned(uint32_t) override { valuesChanged_.store(true); }
  void stateDirty() override { dirty_.store(true); }
  bool resizeRequested(uint32_t width, uint32_t height) override;
  void watchesChanged() override;
  static bool pushEdit(const clap_output_events_t* list, const clap_event_header_t* event);
  void deliverEdits();

  formats::InProcessPlugin plugin_;
  ParamMap params_;
  std::size_t stateSize_ = 0;
  uint32_t reportedLatency_ = 0;
  v3_component_handler** handler_ = nullptr;
  formats::HostEvents* view_ = nullptr;
  std::atomic<bool> latencyCheck_{false};
  std::atomic<bool> valuesChanged_{false};
  std::atomic<bool> dirty_{false};
  SpscQueue<Edit, 1024> edits_;
  clap_output_events_t editSink_{};
};

}  // namespace tovik::vst3
