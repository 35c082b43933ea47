#pragma once
// One Tovik CLAP plug-in, driven in-process through the module's own clap_entry, with the CLAP
// calls the LV2 adapter makes in the order CLAP wants them, and what the plug-in's editor
// hands out for the LV2 host.

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/common/in_process_plugin.h"
#include "formats/lv2/edit_queue.h"
#include "framework/clap/clap.h"

namespace tovik::lv2 {

// What an open LV2 UI does for the plug-in.
struct UiHooks {
  void* context = nullptr;
  bool (*requestResize)(void* context, std::uint32_t width, std::uint32_t height) = nullptr;
};

class ClapInstance : private formats::HostEvents {
 public:
  ClapInstance() = default;
  ~ClapInstance() override;
  ClapInstance(const ClapInstance&) = delete;
  ClapInstance& operator=(const ClapInstance&) = delete;

  // Main thread. Creates and initialises the plug-in in the configuration of `channels`
  // channels each way; false when the plug-in cannot be had so.
  bool create(const char* bundlePath, std::uint32_t channels);

  const clap_plugin_t* plugin() const { return host_->plugin(); }
  const formats::InProcessPlugin& inProcess() const { return *host_; }
  // The editor's edits (from process, or from the flushes of a plug-in that is not active).
  EditQueue& edits() { return edits_; }
  // Main thread; empty while no UI is open.
  void setUiHooks(const UiHooks& hooks) { ui_ = hooks; }

  // Main thread. CLAP activation; processing starts with the first process call after it.
  bool activate(double sampleRate, std::uint32_t maxFrames);
  void deactivate();
  bool active() const { return active_; }
  std::uint32_t maxFrames() const { return maxFrames_; }
  // The latency the plug-in reports, read on the main thread at activation.
  std::uint32_t latency() const { return latency_; }

  // Audio thread: at most maxFrames() frames; starts processing first when needed.
  clap_process_status process(const clap_process_t& data);
  bool processing() const { return processing_; }
  // Audio thread, active and before processing starts: parameter values the engine starts at
  // (a flush, then a reset that prepares the engine at the values it now holds).
  void settleParams(const clap_input_events_t& events);

  // Main thread. Tovik's own state bytes.
  bool saveState(std::vector<std::uint8_t>& out) const;
  bool loadState(const void* data, std::size_t size);

  // Main thread: the work the plug-in asked to do there, and its flush while not active.
  void pump();

 private:
  bool resizeRequested(std::uint32_t width, std::uint32_t height) override;

  std::unique_ptr<formats::InProcessPlugin> host_;
  EditQueue edits_;
  UiHooks ui_;
  bool active_ = false;
  bool processing_ = false;
  std::uint32_t maxFrames_ = 0;
  std::uint32_t latency_ = 0;
};

}  // namespace tovik::lv2
