#pragma once
// The 20 ms main-thread idle tick.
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
  // A host timer id that is the idle tick's (always false on Windows).
  bool owns(clap_id timerId) const;
  bool running() const { return running_; }

 private:
  Tick tick_ = nullptr;
  void* context_ = nullptr;
  std::uintptr_t id_ = CLAP_INVALID_ID;
  bool running_ = false;
};

}  // namespace tovik
