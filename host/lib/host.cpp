/*
 * Implements the host a plug-in talks to: a clap_host_t whose host_data is this Host, plus one
 * record per host extension. HostConfig can withhold each extension and each function. Most calls
 * are recorded into calls_ under mutex_, and tests read them with calls(). Callbacks meant for the
 * main thread record a thread violation rather than failing when called elsewhere. Timers, watched
 * descriptors and requested callbacks are stored here and reach the plug-in only when a pump
 * method is called.
 */
#include "host/lib/host.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/lib/fd_wait.h"

namespace tovik::host {
namespace {

// Canonical extension names that HostConfig is asked about; both track-info ids are checked
// against one name.
constexpr char kAudioPorts[] = "clap.audio-ports";
constexpr char kAudioPortsConfig[] = "clap.audio-ports-config";
constexpr char kGui[] = "clap.gui";
constexpr char kState[] = "clap.state";
constexpr char kLatency[] = "clap.latency";
constexpr char kLog[] = "clap.log";
constexpr char kParams[] = "clap.params";
constexpr char kPosixFd[] = "clap.posix-fd-support";
constexpr char kTail[] = "clap.tail";
constexpr char kThreadCheck[] = "clap.thread-check";
constexpr char kTimer[] = "clap.timer-support";
constexpr char kTrackInfo[] = "clap.track-info/1";

// Leaves a function pointer null when the configuration says so.
template <typename Fn>
Fn pick(const HostConfig& config, const char* extension, const char* function, Fn fn) {
    // A null pointer is how a CLAP record marks a function as missing, so the plug-in sees it as
    // not offered.
    return config.offersFunction(extension, function) ? fn : nullptr;
}

}  // namespace

Host::Host(HostConfig config) : config_(std::move(config)), mainThread_(std::this_thread::get_id()) {
    const HostConfig& c = config_;
    host_.clap_version = CLAP_VERSION;
    host_.host_data = this;
    // config_ owns these strings, so the pointers stay valid only as long as config_'s strings are
    // not changed.
    host_.name = config_.name.c_str();
    host_.vendor = config_.vendor.c_str();
    host_.url = config_.url.c_str();
    host_.version = config_.version.c_str();
    host_.get_extension = &Host::getExtension;
    // The leading + turns each capture-less lambda into the plain function pointer the C record
    // needs.
    host_.request_restart = pick(c, kHostRecord, "request_restart", +[](const clap_host_t* h) {
        self(h).record([](HostCalls& calls) { ++calls.restartRequests; });
    });
    host_.request_process = pick(c, kHostRecord, "request_process", +[](const clap_host_t* h) {
        self(h).record([](HostCalls& calls) { ++calls.processRequests; });
    });
    host_.request_callback = pick(c, kHostRecord, "request_callback", +[](const clap_host_t* h) {
        Host& host = self(h);
        host.record([](HostCalls& calls) { ++calls.callbackRequests; });
        // Only a flag is set here. The plug-in's on_main_thread runs later from pumpCallback, on
        // whichever thread calls it.
        host.callbackPending_ = true;
    });

    log_.log = pick(c, kLog, "log", +[](const clap_host_t* h, clap_log_severity severity, const char* msg) {
        Host& host = self(h);
        // A null message is logged as (null) instead of being read.
        std::string text = msg != nullptr ? msg : "(null)";
        if (host.config_.echoLog) std::fprintf(stderr, "plug-in log [%d]: %s\n", severity, text.c_str());
        host.record([&](HostCalls& calls) { calls.log.push_back({severity, std::move(text)}); });
    });

    threadCheck_.is_main_thread = pick(c, kThreadCheck, "is_main_thread",
                                       +[](const clap_host_t* h) { return self(h).isMainThread(); });
    threadCheck_.is_audio_thread = pick(c, kThreadCheck, "is_audio_thread",
                                        +[](const clap_host_t* h) { return self(h).isAudioThread(); });

    trackInfo_.get = pick(c, kTrackInfo, "get", +[](const clap_host_t* h, clap_track_info_t* info) {
        Host& host = self(h);
        host.requireMainThread("track-info get");
        // A null info answers false, after the thread check has been recorded.
        if (info == nullptr) return false;
        std::memset(info, 0, sizeof(*info));
        std::snprintf(info->name, sizeof(info->name), "%s", "Track 1");
        info->flags = CLAP_TRACK_INFO_HAS_TRACK_NAME;
        // Counts of 1 and 2 give mono and stereo port types. A count of 3 or more is reported with
        // no port type, and 0 or less leaves out the audio channel fields.
        const int channels = host.config_.trackChannels;
        if (channels > 0) {
            info->flags |= CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL;
            info->audio_channel_count = channels;
            info->audio_port_type = channels == 1 ? CLAP_PORT_MONO : channels == 2 ? CLAP_PORT_STEREO : nullptr;
        }
        return true;
    });

    latency_.changed = pick(c, kLatency, "changed", +[](const clap_host_t* h) {
        Host& host = self(h);
        host.requireMainThread("latency changed");
        host.record([](HostCalls& calls) { ++calls.latencyChanged; });
    });
    // A tail change is recorded from any thread, with no thread check.
    tail_.changed = pick(c, kTail, "changed", +[](const clap_host_t* h) {
        self(h).record([](HostCalls& calls) { ++calls.tailChanged; });
    });

    params_.rescan = pick(c, kParams, "rescan", +[](const clap_host_t* h, clap_param_rescan_flags flags) {
        Host& host = self(h);
        host.requireMainThread("params rescan");
        host.record([&](HostCalls& calls) { calls.paramRescans.push_back(flags); });
    });
    params_.clear = pick(c, kParams, "clear", +[](const clap_host_t* h, clap_id id, clap_param_clear_flags flags) {
        Host& host = self(h);
        host.requireMainThread("params clear");
        host.record([&](HostCalls& calls) { calls.paramClears.emplace_back(id, flags); });
    });
    params_.request_flush = pick(c, kParams, "request_flush", +[](const clap_host_t* h) {
        Host& host = self(h);
        // The rule is reversed here: the call is flagged only when it comes from the audio thread,
        // and it is counted either way.
        if (host.isAudioThread())
            host.record([](HostCalls& calls) { calls.threadViolations.push_back("params request_flush"); });
        host.record([](HostCalls& calls) { ++calls.paramFlushRequests; });
    });

    gui_.resize_hints_changed = pick(c, kGui, "resize_hints_changed", +[](const clap_host_t* h) {
        self(h).record([](HostCalls& calls) { ++calls.guiResizeHintsChanged; });
    });
    gui_.request_resize = pick(c, kGui, "request_resize", +[](const clap_host_t* h, uint32_t w, uint32_t hgt) {
        Host& host = self(h);
        host.record([&](HostCalls& calls) { calls.guiResizeRequests.emplace_back(w, hgt); });
        // A set handler decides only on the main thread. From any other thread, or with no
        // handler, the request is granted as it is.
        if (host.resizeHandler_ && host.isMainThread()) return host.resizeHandler_(w, hgt);
        return true;
    });
    gui_.request_show = pick(c, kGui, "request_show", +[](const clap_host_t* h) {
        self(h).record([](HostCalls& calls) { ++calls.guiShowRequests; });
        return false;  // no window system here
    });
    gui_.request_hide = pick(c, kGui, "request_hide", +[](const clap_host_t* h) {
        Host& host = self(h);
        host.record([](HostCalls& calls) { ++calls.guiHideRequests; });
        // Hiding succeeds only when a close handler exists and the call comes from the main
        // thread.
        if (!host.closeHandler_ || !host.isMainThread()) return false;
        host.closeHandler_();
        return true;
    });
    gui_.closed = pick(c, kGui, "closed", +[](const clap_host_t* h, bool wasDestroyed) {
        Host& host = self(h);
        host.record([&](HostCalls& calls) { calls.guiClosed.push_back(wasDestroyed); });
        // closed is recorded in every case; the handler runs under the same conditions as for
        // request_hide.
        if (host.closeHandler_ && host.isMainThread()) host.closeHandler_();
    });

    timerSupport_.register_timer = pick(c, kTimer, "register_timer",
                                        +[](const clap_host_t* h, uint32_t periodMs, clap_id* timerId) {
        Host& host = self(h);
        host.requireMainThread("register_timer");
        if (timerId == nullptr) return false;
        // Written under the lock directly; each call takes the next id from nextTimerId_.
        std::lock_guard lock(host.mutex_);
        *timerId = host.nextTimerId_++;
        host.timers_.push_back({*timerId, periodMs});
        ++host.calls_.timerRegistrations;
        return true;
    });
    timerSupport_.unregister_timer = pick(c, kTimer, "unregister_timer", +[](const clap_host_t* h, clap_id timerId) {
        Host& host = self(h);
        host.requireMainThread("unregister_timer");
        std::lock_guard lock(host.mutex_);
        // Every call is counted, including calls for an unknown id, which answer false.
        ++host.calls_.timerUnregistrations;
        for (auto it = host.timers_.begin(); it != host.timers_.end(); ++it) {
            if (it->id == timerId) {
                host.timers_.erase(it);
                return true;
            }
        }
        return false;
    });

    // Every rescan flag is claimed as supported.
    audioPorts_.is_rescan_flag_supported = pick(c, kAudioPorts, "is_rescan_flag_supported",
                                                +[](const clap_host_t*, uint32_t) { return true; });
    audioPorts_.rescan = pick(c, kAudioPorts, "rescan", +[](const clap_host_t* h, uint32_t flags) {
        Host& host = self(h);
        host.requireMainThread("audio-ports rescan");
        host.record([&](HostCalls& calls) { calls.audioPortsRescans.push_back(flags); });
    });
    audioPortsConfig_.rescan = pick(c, kAudioPortsConfig, "rescan", +[](const clap_host_t* h) {
        Host& host = self(h);
        host.requireMainThread("audio-ports-config rescan");
        host.record([](HostCalls& calls) { ++calls.audioPortsConfigRescans; });
    });
    state_.mark_dirty = pick(c, kState, "mark_dirty", +[](const clap_host_t* h) {
        Host& host = self(h);
        host.requireMainThread("state mark_dirty");
        host.record([](HostCalls& calls) { ++calls.stateMarkedDirty; });
    });

    posixFd_.register_fd = pick(c, kPosixFd, "register_fd", +[](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        Host& host = self(h);
        host.requireMainThread("register_fd");
        // Counted as a change made inside on_fd when reportFds is running at the time, before the
        // lock is taken.
        host.noteFdChange();
        std::lock_guard lock(host.mutex_);
        // A descriptor that is already registered keeps its flags, and the call answers false.
        return host.fds_.emplace(fd, flags).second;
    });
    posixFd_.modify_fd = pick(c, kPosixFd, "modify_fd", +[](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        Host& host = self(h);
        host.requireMainThread("modify_fd");
        host.noteFdChange();
        std::lock_guard lock(host.mutex_);
        const auto it = host.fds_.find(fd);
        if (it == host.fds_.end()) return false;
        it->second = flags;
        return true;
    });
    posixFd_.unregister_fd = pick(c, kPosixFd, "unregister_fd", +[](const clap_host_t* h, int fd) {
        Host& host = self(h);
        host.requireMainThread("unregister_fd");
        host.noteFdChange();
        std::lock_guard lock(host.mutex_);
        // Answers true only when the descriptor was registered.
        return host.fds_.erase(fd) == 1;
    });
}

Host& Host::self(const clap_host_t* host) { return *static_cast<Host*>(host->host_data); }

const void* Host::getExtension(const clap_host_t* h, const char* id) {
    Host& host = self(h);
    // A null id answers nullptr and is not recorded.
    if (id == nullptr) return nullptr;
    const std::string_view ext(id);
    host.record([&](HostCalls& calls) { calls.extensionQueries.emplace_back(ext); });
    const HostConfig& c = host.config_;
    auto offer = [&](const char* canonical, const void* record) -> const void* {
        // An extension withheld by the configuration answers nullptr, just like an unknown one.
        return c.offers(canonical) ? record : nullptr;
    };
    if (ext == CLAP_EXT_LOG) return offer(kLog, &host.log_);
    if (ext == CLAP_EXT_THREAD_CHECK) return offer(kThreadCheck, &host.threadCheck_);
    // Both track-info ids hand out the same record.
    if (ext == CLAP_EXT_TRACK_INFO || ext == CLAP_EXT_TRACK_INFO_COMPAT) return offer(kTrackInfo, &host.trackInfo_);
    if (ext == CLAP_EXT_LATENCY) return offer(kLatency, &host.latency_);
    if (ext == CLAP_EXT_TAIL) return offer(kTail, &host.tail_);
    if (ext == CLAP_EXT_PARAMS) return offer(kParams, &host.params_);
    if (ext == CLAP_EXT_GUI) return offer(kGui, &host.gui_);
    if (ext == CLAP_EXT_TIMER_SUPPORT) return offer(kTimer, &host.timerSupport_);
    if (ext == CLAP_EXT_POSIX_FD_SUPPORT) return offer(kPosixFd, &host.posixFd_);
    if (ext == CLAP_EXT_AUDIO_PORTS) return offer(kAudioPorts, &host.audioPorts_);
    if (ext == CLAP_EXT_AUDIO_PORTS_CONFIG) return offer(kAudioPortsConfig, &host.audioPortsConfig_);
    if (ext == CLAP_EXT_STATE) return offer(kState, &host.state_);
    return nullptr;
}

void Host::requireMainThread(const char* what) {
    // The call itself goes on; only a record of the violation is kept.
    if (!isMainThread()) record([&](HostCalls& calls) { calls.threadViolations.emplace_back(what); });
}

HostCalls Host::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void Host::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_ = HostCalls{};
}

std::vector<LogMessage> Host::messages(clap_log_severity minSeverity) const {
    std::lock_guard lock(mutex_);
    std::vector<LogMessage> out;
    // Severity is compared as a number, so minSeverity and every level above it pass.
    for (const auto& m : calls_.log)
        if (m.severity >= minSeverity) out.push_back(m);
    return out;
}

bool Host::pumpCallback() {
    // exchange reads and clears the flag in one step. Three request_callback calls before one pump
    // therefore give a single on_main_thread call, and the next pump returns false.
    if (plugin_ == nullptr || !callbackPending_.exchange(false)) return false;
    if (plugin_->on_main_thread != nullptr) plugin_->on_main_thread(plugin_);
    return true;
}

std::vector<Host::Timer> Host::timers() const {
    std::lock_guard lock(mutex_);
    return timers_;
}

std::map<int, clap_posix_fd_flags_t> Host::fds() const {
    std::lock_guard lock(mutex_);
    return fds_;
}

int Host::pumpTimers() {
    // The plug-in's timer extension is looked up again on every pump.
    if (plugin_ == nullptr || plugin_->get_extension == nullptr) return 0;
    const auto* ext = static_cast<const clap_plugin_timer_support_t*>(
        plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
    if (ext == nullptr || ext->on_timer == nullptr) return 0;
    int fired = 0;
    for (const Timer& t : timers()) {  // a copy: the plug-in may unregister while we fire
        // Each registered timer fires once per pump whatever its period; pacing is left to the
        // caller.
        ext->on_timer(plugin_, t.id);
        ++fired;
    }
    return fired;
}

int Host::pumpFds() {
    if (plugin_ == nullptr || plugin_->get_extension == nullptr) return 0;
    const auto* ext = static_cast<const clap_plugin_posix_fd_support_t*>(
        plugin_->get_extension(plugin_, CLAP_EXT_POSIX_FD_SUPPORT));
    if (ext == nullptr || ext->on_fd == nullptr) return 0;
    std::vector<WatchedFd> watched;
    for (const auto& [fd, flags] : fds()) watched.push_back({fd, flags, 0});
    // A zero timeout only looks, so a pump never blocks. When nothing is ready, on_fd is not
    // called.
    if (watched.empty() || waitFds(watched, 0) == 0) return 0;
    return reportFds(watched);
}

int Host::reportFds(std::span<const WatchedFd> watched) {
    if (plugin_ == nullptr || plugin_->get_extension == nullptr) return 0;
    const auto* ext = static_cast<const clap_plugin_posix_fd_support_t*>(
        plugin_->get_extension(plugin_, CLAP_EXT_POSIX_FD_SUPPORT));
    if (ext == nullptr || ext->on_fd == nullptr) return 0;
    int reported = 0;
    for (const WatchedFd& w : watched) {
        // Descriptors with nothing ready are skipped, so the return value counts the on_fd calls
        // made.
        if (w.ready == 0) continue;
        // With fdErrorOnEveryWakeUp the error flag is added to every report; for example, READ
        // becomes READ | ERROR.
        const clap_posix_fd_flags_t flags = config_.fdErrorOnEveryWakeUp ? w.ready | CLAP_POSIX_FD_ERROR : w.ready;
        // insideOnFd_ brackets the plug-in's on_fd so that noteFdChange can count descriptor
        // changes made from within it.
        insideOnFd_ = true;
        ext->on_fd(plugin_, w.fd, flags);
        insideOnFd_ = false;
        record([](HostCalls& calls) { ++calls.fdReports; });
        ++reported;
    }
    return reported;
}

void Host::noteFdChange() {
    if (insideOnFd_) record([](HostCalls& calls) { ++calls.fdChangesInsideOnFd; });
}

}  // namespace tovik::host
