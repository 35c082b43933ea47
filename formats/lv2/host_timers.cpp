/*
 * Keeps up to eight CLAP timers in a fixed table under one mutex: add claims the first free slot
 * with a new id, remove resets a slot to free, and fireDue gathers the due ids under the lock and
 * calls on_timer only after releasing it, so the plug-in can unregister from inside the callback.
 */
#include "formats/lv2/host_timers.h"

namespace tovik::lv2 {

bool HostTimers::add(std::uint32_t periodMs, clap_id* id) {
  if (id == nullptr) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  for (Timer& t : timers_) {
    if (t.id != CLAP_INVALID_ID) continue;
    t.id = next_++;
    // A zero period is raised to 1 ms.
    t.period = std::chrono::milliseconds(periodMs ? periodMs : 1);
    t.due = Clock::now() + t.period;
    *id = t.id;
    return true;
  }
  return false;
}

bool HostTimers::remove(clap_id id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Timer& t : timers_)
    if (t.id == id && id != CLAP_INVALID_ID) {
      t = Timer{};
      return true;
    }
  return false;
}

void HostTimers::fireDue(const clap_plugin_t* plugin) {
  const auto* support = static_cast<const clap_plugin_timer_support_t*>(
      plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
  if (support == nullptr || support->on_timer == nullptr) return;
  std::array<clap_id, 8> due{};
  std::size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point now = Clock::now();
    for (Timer& t : timers_) {
      if (t.id == CLAP_INVALID_ID || now < t.due) continue;
      due[count++] = t.id;
      // Idle calls come at the host's pace: a late timer fires once, not once per period missed.
      t.due = now + t.period;
    }
  }
  for (std::size_t i = 0; i < count; ++i) support->on_timer(plugin, due[i]);
}

}  // namespace tovik::lv2
