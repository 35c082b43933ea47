#pragma once
// What a host's main loop does for a CLAP plug-in, run once per LV2 UI idle call: the timers
// it registered that are due, and the descriptors it watches that are ready.

#include <array>
#include <chrono>

#include "formats/common/in_process_plugin.h"

namespace tovik::lv2 {

class IdleLoop {
 public:
  // Main thread.
  void runOnce(const formats::InProcessPlugin& plugin);

 private:
  using Clock = std::chrono::steady_clock;
  struct Due {
    clap_id id = CLAP_INVALID_ID;
    Clock::time_point at{};
  };
  void fireTimers(const formats::InProcessPlugin& plugin);
  static void serviceFds(const formats::InProcessPlugin& plugin);

  std::array<Due, formats::InProcessPlugin::kMaxTimers> due_{};
};

}  // namespace tovik::lv2
