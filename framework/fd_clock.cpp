/*
 * Arms a Linux timerfd on the monotonic clock that expires every periodMs, and reads back how many
 * expiries are pending. On other platforms start() fails and take() returns 0. start() closes any
 * earlier descriptor first, so restarting never leaks one.
 */
#include "framework/fd_clock.h"

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace tovik {

FdClock::~FdClock() { stop(); }

#ifdef __linux__

bool FdClock::start(unsigned periodMs) {
  stop();
  fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) return false;
  itimerspec period{};
  period.it_interval.tv_sec = periodMs / 1000;
  period.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
  period.it_value = period.it_interval;
  // A zero period leaves the timer disarmed, so it counts as failure, and the freshly made
  // descriptor is closed.
  if (periodMs == 0 || timerfd_settime(fd_, 0, &period, nullptr) != 0) {
    stop();
    return false;
  }
  return true;
}

void FdClock::stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::uint64_t FdClock::take() {
  std::uint64_t ticks = 0;
  // The descriptor is non-blocking, so a read with no tick due fails at once and yields 0.
  if (fd_ < 0 || read(fd_, &ticks, sizeof ticks) != static_cast<ssize_t>(sizeof ticks)) return 0;
  return ticks;
}

#else

bool FdClock::start(unsigned) { return false; }
void FdClock::stop() { fd_ = -1; }
std::uint64_t FdClock::take() { return 0; }

#endif

}  // namespace tovik
