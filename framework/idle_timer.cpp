#include "framework/idle_timer.h"

namespace tovik {

IdleTimer::~IdleTimer() = default;  // the host's timer was unregistered at destroy

void IdleTimer::construct(Tick tick, void* context) {
  tick_ = tick;
  context_ = context;
}

bool IdleTimer::start(const HostProxy& host) {
  if (running_) return true;
  const clap_host_timer_support_t* timers = host.timerSupport();
  if (timers == nullptr) return false;
  if (timers->register_timer == nullptr || timers->unregister_timer == nullptr) {
    // Without unregister a timer would outlive the instance and call into freed memory.
    host.logMisbehaviour("clap_host_timer_support is partially implemented");
    return false;
  }
  clap_id id = CLAP_INVALID_ID;
  if (!timers->register_timer(host.host(), period_, &id)) return false;
  id_ = id;
  running_ = true;
  return true;
}

void IdleTimer::setPeriod(const HostProxy& host, uint32_t periodMs) {
  if (!running_ || periodMs == period_) return;
  stop(host);
  const uint32_t previous = period_;
  period_ = periodMs;
  if (!start(host)) {
    period_ = previous;  // a slower tick is worth nothing against no tick at all
    start(host);
  }
}

void IdleTimer::stop(const HostProxy& host) {
  if (!running_) return;
  running_ = false;
  const clap_host_timer_support_t* timers = host.timerSupport();
  if (timers && timers->unregister_timer)
    timers->unregister_timer(host.host(), static_cast<clap_id>(id_));
  id_ = CLAP_INVALID_ID;
}

bool IdleTimer::owns(clap_id timerId) const { return running_ && timerId == id_; }

}  // namespace tovik
