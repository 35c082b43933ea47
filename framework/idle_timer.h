#pragma once
// The 20 ms main-thread idle tick, which rests at a slow period while it has nothing to serve.
//
// Linux: the host owns the event loop, so the tick comes from the host's timer-support
// extension, registered at CLAP init; a host without it gets no idle tick.
// Windows: a window-less system timer (SetTimer without a window) created with the instance on
// its thread, delivered by that thread's message loop; the host's timers are not used.

#include <cstdint>

#include "framework/host_proxy.h"

namespace tovik {

class IdleTimer {
 public:
  using Tick = void (*)(void* context);
  static constexpr uint32_t kPeriodMs = 20;
  // Resting: often enough to notice processing resume, rarely enough to cost nothing.
  static constexpr uint32_t kRestPeriodMs = 250;

  IdleTimer() = default;
  ~IdleTimer();
  IdleTimer(const IdleTimer&) = delete;
  IdleTimer& operator=(const IdleTimer&) = delete;

  // At the instance's construction: what a tick calls. Windows starts the timer here.
  void construct(Tick tick, void* context);
  // At CLAP init. Returns whether a timer is running.
  bool start(const HostProxy& host);
  // At destroy; harmless when nothing runs.
  void stop(const HostProxy& host);
  // Main thread, never inside the tick's own callback (some hosts cannot unregister a timer
  // while they fire it): the timer again with another period. Harmless when nothing runs.
  void setPeriod(const HostProxy& host, uint32_t periodMs);
  // A host timer id that is the idle tick's (always false on Windows).
  bool owns(clap_id timerId) const;
  bool running() const { return running_; }
  uint32_t period() const { return period_; }

 private:
  Tick tick_ = nullptr;
  void* context_ = nullptr;
  std::uintptr_t id_ = CLAP_INVALID_ID;
  bool running_ = false;
  uint32_t period_ = kPeriodMs;
};

}  // namespace tovik
