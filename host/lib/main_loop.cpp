#include "host/lib/main_loop.h"

#include <algorithm>
#include <cmath>

#include "framework/steady_clock.h"
#include "host/lib/fd_wait.h"

namespace tovik::host {

double MainLoop::now() {
    return steadySeconds();
}

double MainLoop::fireDueTimers(double t) {
    const auto* ext = plugin_.extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    const auto timers = plugin_.host().timers();
    std::map<clap_id, double> due;
    double next = HUGE_VAL;
    for (const auto& timer : timers) {
        const double period = std::max<std::uint32_t>(timer.periodMs, 1) / 1000.0;
        const auto it = due_.find(timer.id);
        double when = it == due_.end() ? t + period : it->second;
        if (t >= when) {
            if (ext != nullptr && ext->on_timer != nullptr) ext->on_timer(plugin_.clap(), timer.id);
            // A late loop does not fire a burst to catch up.
            when = std::max(when + period, t + period * 0.5);
        }
        due[timer.id] = when;
        next = std::min(next, when);
    }
    due_ = std::move(due);  // forgets unregistered timers
    return next;
}

void MainLoop::runUntil(double until, const std::function<double(double)>& work, const std::vector<int>& extraFds,
                        const std::function<bool()>& stop) {
    for (;;) {
        double t = now();
        if (t >= until || (stop && stop())) return;
        double next = until;
        if (work) next = std::min(next, work(t));
        next = std::min(next, fireDueTimers(now()));
        plugin_.pumpCallback();
        plugin_.host().pumpFds();

        std::vector<WatchedFd> watched;
        for (const auto& [fd, flags] : plugin_.host().fds()) watched.push_back({fd, flags, 0});
        for (int fd : extraFds) watched.push_back({fd, CLAP_POSIX_FD_READ, 0});
        t = now();
        const int timeoutMs = next <= t ? 0 : static_cast<int>(std::ceil((next - t) * 1000.0));
        waitFds(watched, std::min(timeoutMs, 100));
    }
}

}  // namespace tovik::host
