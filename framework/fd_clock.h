#pragma once
// A periodic tick as a file descriptor (Linux timerfd), for hosts that can watch descriptors
// but offer no timers: the host's fd callback then paces the editor. Elsewhere start() fails.

#include <cstdint>

namespace tovik {

class FdClock {
 public:
  FdClock() = default;
  ~FdClock();
  FdClock(const FdClock&) = delete;
  FdClock& operator=(const FdClock&) = delete;

  // Starts ticking every periodMs; false where the platform has no such descriptor.
  bool start(unsigned periodMs);
  void stop();
  // The descriptor, readable once a tick is due; -1 while stopped.
  int fd() const { return fd_; }
  // Takes the due ticks, so the descriptor stops being readable; returns how many.
  std::uint64_t take();

 private:
  int fd_ = -1;
};

}  // namespace tovik
