/*
 * One pass of a host main loop for the CLAP plug-in: a zero-timeout poll of the descriptors it
 * registered, then its due timers. Timers are re-read from the plug-in on every pass, and due_
 * keeps only each id's next due time, replaced as a whole each pass so unregistered ids drop out.
 */
#include "formats/lv2/idle_loop.h"

#include <poll.h>

namespace tovik::lv2 {

void IdleLoop::runOnce(const formats::InProcessPlugin& plugin) {
  serviceFds(plugin);
  fireTimers(plugin);
}

void IdleLoop::fireTimers(const formats::InProcessPlugin& plugin) {
  formats::InProcessPlugin::Timer timers[formats::InProcessPlugin::kMaxTimers];
  const int count = plugin.timers(timers);
  const Clock::time_point now = Clock::now();
  std::array<Due, formats::InProcessPlugin::kMaxTimers> next{};
  clap_id fire[formats::InProcessPlugin::kMaxTimers];
  int firing = 0;
  for (int i = 0; i < count; ++i) {
    const auto period = std::chrono::milliseconds(timers[i].periodMs);
    Clock::time_point at = now + period;  // a timer seen for the first time starts now
    // Carries a known timer's due time across passes: a 50 ms timer first seen at t=0 is due at
    // 50, fires at the first pass at or after it, say 70, and is then due at 120.
    for (const Due& d : due_)
      if (d.id == timers[i].id) at = d.at;
    // Idle calls come at the host's pace: a late timer fires once, not once per period missed.
    if (now >= at) {
      fire[firing++] = timers[i].id;
      at = now + period;
    }
    next[i] = Due{timers[i].id, at};
  }
  due_ = next;
  const clap_plugin_timer_support_t* support = plugin.timerSupport();
  if (support == nullptr || support->on_timer == nullptr) return;
  for (int i = 0; i < firing; ++i) support->on_timer(plugin.plugin(), fire[i]);
}

void IdleLoop::serviceFds(const formats::InProcessPlugin& plugin) {
  formats::InProcessPlugin::Fd fds[formats::InProcessPlugin::kMaxFds];
  const int count = plugin.fds(fds);
  const clap_plugin_posix_fd_support_t* support = plugin.fdSupport();
  if (count <= 0 || support == nullptr || support->on_fd == nullptr) return;
  pollfd watched[formats::InProcessPlugin::kMaxFds];
  for (int i = 0; i < count; ++i) {
    short events = 0;
    if (fds[i].flags & CLAP_POSIX_FD_READ) events |= POLLIN;
    if (fds[i].flags & CLAP_POSIX_FD_WRITE) events |= POLLOUT;
    watched[i] = pollfd{fds[i].fd, events, 0};
  }
  // The idle call never waits; nothing ready or a poll error ends the pass.
  if (poll(watched, static_cast<nfds_t>(count), 0) <= 0) return;
  for (int i = 0; i < count; ++i) {
    clap_posix_fd_flags_t ready = 0;
    if (watched[i].revents & POLLIN) ready |= CLAP_POSIX_FD_READ;
    if (watched[i].revents & POLLOUT) ready |= CLAP_POSIX_FD_WRITE;
    // Error, hang-up and invalid descriptor all become CLAP's error flag.
    if (watched[i].revents & (POLLERR | POLLHUP | POLLNVAL)) ready |= CLAP_POSIX_FD_ERROR;
    if (ready) support->on_fd(plugin.plugin(), fds[i].fd, ready);
  }
}

}  // namespace tovik::lv2
