// The host's main-thread loop while a plug-in runs with an editor: the plug-in's timers fire at
// their periods, its watched descriptors are reported when ready, its callback requests are run,
// and the caller's own work (pacing audio, its window's events) runs in between.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "host/lib/fd_wait.h"
#include "host/lib/plugin_instance.h"

namespace tovik::host {

class MainLoop {
public:
    explicit MainLoop(PluginInstance& plugin) : plugin_(plugin) {}

    // Steady-clock seconds.
    static double now();

    // Runs until the steady clock reaches `until`, or `stop` (when given) answers true. `work`
    // runs on every pass and returns when it wants the next one (steady seconds); extraFds also
    // wake the loop when readable.
    void runUntil(double until, const std::function<double(double now)>& work = {},
                  const std::vector<int>& extraFds = {}, const std::function<bool()>& stop = {});

    // Whether one of runUntil's extraFds may have something to read: it was readable when the
    // loop last woke, or the loop has not waited yet.
    bool mayBeReadable(int fd) const;

private:
    double fireDueTimers(double now);

    PluginInstance& plugin_;
    // Next firing of each registered timer; kept between passes, so that a pass allocates
    // nothing of its own.
    std::vector<std::pair<clap_id, double>> due_, stillDue_;
    std::vector<WatchedFd> watched_;  // the plug-in's descriptors, then the extra ones
    std::size_t extraFrom_ = 0;
    bool waited_ = false;
};

}  // namespace tovik::host
