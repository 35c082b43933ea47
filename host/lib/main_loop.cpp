/*
 * Drives the main thread until a deadline. Each pass runs the caller's work, fires due plug-in
 * timers and runs a pending callback. It then makes one wait over the plug-in's descriptors plus
 * the caller's extra ones, bounded by the earliest wanted time and by 100 ms. Timer due times
 * persist in due_ between passes. mayBeReadable answers from the results of the last wait.
 */
#include "host/lib/main_loop.h"

#include <algorithm>
#include <cmath>

#include "framework/steady_clock.h"

namespace tovik::host {

double MainLoop::now() {
    return steadySeconds();
}

// Returns the earliest next due time, or HUGE_VAL when no timer is registered. A timer seen for
// the first time is due one period after t, so it does not fire on that pass.
double MainLoop::fireDueTimers(double t) {
    const auto* ext = plugin_.extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    double next = HUGE_VAL;
    stillDue_.clear();
    for (const auto& timer : plugin_.host().timers()) {
        // A period of 0 is treated as 1 ms, so a zero-period timer cannot spin the loop.
        const double period = std::max<std::uint32_t>(timer.periodMs, 1) / 1000.0;
        const auto it = std::find_if(due_.begin(), due_.end(), [&](const auto& d) { return d.first == timer.id; });
        double when = it == due_.end() ? t + period : it->second;
        if (t >= when) {
            if (ext != nullptr && ext->on_timer != nullptr) ext->on_timer(plugin_.clap(), timer.id);
            // A late loop does not fire a burst to catch up.
            when = std::max(when + period, t + period * 0.5);
        }
        stillDue_.emplace_back(timer.id, when);
        next = std::min(next, when);
    }
    due_.swap(stillDue_);  // forgets unregistered timers
    return next;
}

bool MainLoop::mayBeReadable(int fd) const {
    // Before the first wait, every descriptor counts as possibly readable. An fd that is not among
    // the extra ones also answers true.
    if (!waited_) return true;
    for (std::size_t i = extraFrom_; i < watched_.size(); ++i)
        if (watched_[i].fd == fd) return watched_[i].ready != 0;
    return true;
}

void MainLoop::runUntil(double until, const std::function<double(double)>& work, const std::vector<int>& extraFds,
                        const std::function<bool()>& stop) {
    waited_ = false;
    for (;;) {
        double t = now();
        if (t >= until || (stop && stop())) return;
        double next = until;
        if (work) next = std::min(next, work(t));
        next = std::min(next, fireDueTimers(now()));
        plugin_.pumpCallback();

        // One wait for everything: the plug-in's descriptors are reported from it, not looked
        // at again on their own.
        watched_.clear();
        for (const auto& [fd, flags] : plugin_.host().fds()) watched_.push_back({fd, flags, 0});
        extraFrom_ = watched_.size();
        for (int fd : extraFds) watched_.push_back({fd, CLAP_POSIX_FD_READ, 0});
        t = now();
        // Rounding up keeps the wait from ending just short of the due time. The 100 ms cap below
        // makes sure stop and the deadline are checked at least that often.
        const int timeoutMs = next <= t ? 0 : static_cast<int>(std::ceil((next - t) * 1000.0));
        const bool ready = waitFds(watched_, std::min(timeoutMs, 100)) > 0;
        waited_ = true;
        // Only the plug-in's part of watched_, the entries before extraFrom_, goes to reportFds.
        // The extra entries are kept for mayBeReadable.
        if (ready && extraFrom_ > 0) plugin_.host().reportFds({watched_.data(), extraFrom_});
    }
}

}  // namespace tovik::host
