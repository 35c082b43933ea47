#pragma once
// The 20 ms main-thread idle tick. On Linux the host owns the event loop, so the tick comes
// from the host's timer-support extension; a host without it gets no idle tick.

#include "framework/host_proxy.h"

namespace tovik {

class IdleTimer {
 public:
  static constexpr uint32_t kPeriodMs = 20;

  // At CLAP init. Returns whether a timer is running.
  bool start(const HostProxy& host);
  // At destroy; harmless when nothing runs.
  void stop(const HostProxy& host);
  bool owns(clap_id timerId) const { return running_ && timerId == id_; }
  bool running() const { return running_; }

 private:
  clap_id id_ = CLAP_INVALID_ID;
  bool running_ = false;
};

}  // namespace tovik
