#pragma once
// The CLAP timers the plug-in registers with its host; LV2 has no timers, so the UI's idle
// calls fire the ones that are due.

#include <array>
#include <chrono>
#include <mutex>

#include "framework/clap/clap.h"

namespace tovik::lv2 {

class HostTimers {
 public:
  // Main thread (the plug-in's timer-support calls).
  bool add(std::uint32_t periodMs, clap_id* id);
  bool remove(clap_id id);
  // Main thread: calls on_timer for every timer whose period has passed.
  void fireDue(const clap_plugin_t* plugin);

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    clap_id id = CLAP_INVALID_ID;
    Clock::duration period{};
    Clock::time_point due{};
  };
  std::mutex mutex_;  // the plug-in may unregister from inside on_timer: never held then
  std::array<Timer, 8> timers_{};
  clap_id next_ = 1;
};

}  // namespace tovik::lv2
