#pragma once
// One Tovik CLAP plug-in, reached through the module's own clap_entry and factory, with the
// CLAP calls the LV2 adapter makes in the order CLAP wants them.

#include <cstdint>
#include <vector>

#include "formats/lv2/clap_host_record.h"
#include "framework/clap/clap.h"

namespace tovik::lv2 {

class ClapInstance {
 public:
  ClapInstance() = default;
  ~ClapInstance();
  ClapInstance(const ClapInstance&) = delete;
  ClapInstance& operator=(const ClapInstance&) = delete;

  // Main thread. Creates and initialises the plug-in for a track of `channels` channels;
  // false (with nothing left behind) when the plug-in cannot be had in that configuration.
  bool create(const char* bundlePath, int channels);

  const clap_plugin_t* plugin() const { return plugin_; }
  HostRecord& hostRecord() { return record_; }

  // Main thread. CLAP activation; processing starts with the first process call after it.
  bool activate(double sampleRate, std::uint32_t maxFrames);
  void deactivate();
  bool active() const { return active_; }
  std::uint32_t maxFrames() const { return maxFrames_; }
  // The latency the plug-in reports, read on the main thread at activation.
  std::uint32_t latency() const { return latency_; }

  // Audio thread: at most maxFrames() frames; starts processing first when needed.
  clap_process_status process(const clap_process_t& data);

  // Main thread. Tovik's own state bytes.
  bool saveState(std::vector<std::uint8_t>& out) const;
  bool loadState(const void* data, std::size_t size);

  // Main thread: the work the plug-in asked to do there (request_callback).
  void runMainThreadCallback();

 private:
  void readLatency();

  HostRecord record_;
  const clap_plugin_t* plugin_ = nullptr;
  bool entryInitialised_ = false;
  bool active_ = false;
  bool processing_ = false;
  std::uint32_t maxFrames_ = 0;
  std::uint32_t latency_ = 0;
};

}  // namespace tovik::lv2
