// The host side of CLAP: the host record and the host extensions a plug-in
// may ask for. Every request of the plug-in is recorded for inspection.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "framework/clap/clap.h"
#include "host/lib/fd_wait.h"
#include "host/lib/host_config.h"

namespace tovik::host {

struct LogMessage {
    clap_log_severity severity = CLAP_LOG_INFO;
    std::string message;
};

// Everything the plug-in asked of the host so far.
struct HostCalls {
    std::vector<LogMessage> log;
    std::vector<std::string> extensionQueries;  // ids passed to get_extension, in order
    int restartRequests = 0;
    int processRequests = 0;
    int callbackRequests = 0;
    int latencyChanged = 0;
    int tailChanged = 0;
    std::vector<clap_param_rescan_flags> paramRescans;
    std::vector<std::pair<clap_id, clap_param_clear_flags>> paramClears;
    int paramFlushRequests = 0;
    int guiResizeHintsChanged = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> guiResizeRequests;
    int guiShowRequests = 0;
    int guiHideRequests = 0;
    std::vector<bool> guiClosed;  // was_destroyed of each call
    std::vector<std::uint32_t> audioPortsRescans;  // flags of each call
    int audioPortsConfigRescans = 0;
    int stateMarkedDirty = 0;
    int timerRegistrations = 0;
    int timerUnregistrations = 0;
    int fdReports = 0;  // on_fd calls
    // register_fd, modify_fd or unregister_fd called from inside on_fd, while a host may be
    // walking its list of descriptors.
    int fdChangesInsideOnFd = 0;
    // Calls made on a thread the CLAP rules do not allow for them.
    std::vector<std::string> threadViolations;
};

class Host {
public:
    explicit Host(HostConfig config);
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const clap_host_t* clap() const { return &host_; }
    const HostConfig& config() const { return config_; }

    // The plug-in this host serves; needed to run callbacks and timers.
    void attach(const clap_plugin_t* plugin) { plugin_ = plugin; }
    // An audio device's real-time thread may take over, while the plug-in runs (no lock).
    void setAudioThread(std::thread::id id) { audioThread_.store(id, std::memory_order_relaxed); }
    bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }
    bool isAudioThread() const {
        return std::this_thread::get_id() == audioThread_.load(std::memory_order_relaxed);
    }

    HostCalls calls() const;
    void clearCalls();
    // Log messages of at least the given severity.
    std::vector<LogMessage> messages(clap_log_severity minSeverity = CLAP_LOG_DEBUG) const;

    // Runs on_main_thread if the plug-in asked for a callback; true if it ran.
    bool pumpCallback();
    // Fires every registered timer once; returns how many fired.
    int pumpTimers();
    // Polls the registered file descriptors without waiting and reports
    // ready ones to the plug-in; returns how many were reported.
    int pumpFds();
    // Reports to the plug-in those of `fds` that a wait found ready (a loop that waits on the
    // plug-in's descriptors with its own). Returns how many were reported.
    int reportFds(std::span<const WatchedFd> fds);

    struct Timer {
        clap_id id;
        std::uint32_t periodMs;
    };
    std::vector<Timer> timers() const;
    std::map<int, clap_posix_fd_flags_t> fds() const;

    // Called on the plug-in's gui request_resize (main thread); its answer is returned to the
    // plug-in. Without one the request is only recorded and accepted.
    void setResizeHandler(std::function<bool(std::uint32_t, std::uint32_t)> handler) {
        resizeHandler_ = std::move(handler);
    }

    // Called on the main thread when the plug-in asks to close its editor (gui closed or
    // request_hide).
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

private:
    static Host& self(const clap_host_t* host);
    static const void* getExtension(const clap_host_t* host, const char* id);
    void record(auto&& update) {
        std::lock_guard lock(mutex_);
        update(calls_);
    }
    void requireMainThread(const char* what);
    void noteFdChange();

    HostConfig config_;
    clap_host_t host_{};
    clap_host_log_t log_{};
    clap_host_thread_check_t threadCheck_{};
    clap_host_track_info_t trackInfo_{};
    clap_host_latency_t latency_{};
    clap_host_tail_t tail_{};
    clap_host_params_t params_{};
    clap_host_gui_t gui_{};
    clap_host_timer_support_t timerSupport_{};
    clap_host_posix_fd_support_t posixFd_{};
    clap_host_audio_ports_t audioPorts_{};
    clap_host_audio_ports_config_t audioPortsConfig_{};
    clap_host_state_t state_{};

    const clap_plugin_t* plugin_ = nullptr;
    std::function<bool(std::uint32_t, std::uint32_t)> resizeHandler_;
    std::function<void()> closeHandler_;
    std::thread::id mainThread_;
    std::atomic<std::thread::id> audioThread_;
    std::atomic<bool> callbackPending_{false};

    mutable std::mutex mutex_;
    HostCalls calls_;
    std::vector<Timer> timers_;
    clap_id nextTimerId_ = 1;
    std::map<int, clap_posix_fd_flags_t> fds_;
    bool insideOnFd_ = false;  // main thread only
};

}  // namespace tovik::host
