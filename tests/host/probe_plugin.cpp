// A tiny CLAP plug-in for testing the host: output = input × gain, delayed by
// kProbeLatency frames; parameter events apply at the start of their block,
// so the output shows exactly where a host starts a block. It reports what
// the host told it through a test extension.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/clap/clap.h"
#include "probe_plugin.h"

namespace {

// Parameter ids equal their indexes in the params extension, which sets info->id = index, so every
// "id > 1" or "index > 1" check there depends on these two being 0 and 1.
constexpr clap_id kGain = 0;   // 0..2, default 1, continuous: "%.2f x"
constexpr clap_id kPhase = 1;  // stepped 0..1: "Normal", "Inverted"

// CLAP reads the feature list up to a nullptr, so the terminator must stay last.
const char* const kFeatures[] = {"audio-effect", "mono", "stereo", nullptr};
const clap_plugin_descriptor_t kDescriptor = {
    CLAP_VERSION, kProbeId, "Probe", "Velmora", "", "", "", "0.1.0", "host test probe", kFeatures};

// One Probe exists per instance: createProbe allocates it, plugin.plugin_data points back at it so
// every callback can reach it through self(), and probeDestroy deletes it along with the embedded
// plugin record.
struct Probe {
    clap_plugin_t plugin{};
    const clap_host_t* host = nullptr;
    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_log_t* log = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* fds = nullptr;
    // Both stay -1 unless init gets a pipe, and destroy uses pipeFds[0] >= 0 to decide whether
    // there is anything to unregister and close.
    int pipeFds[2] = {-1, -1};
    double gain = 1.0;
    double phase = 0.0;
    std::uint32_t channels = 2;
    // The config index and the channel count move together, channels = index + 1, so index 1 is
    // the stereo default and 0 is mono.
    std::uint32_t configIndex = 1;
    // There is one ring buffer per channel, for at most two channels. Activate sizes each to
    // kProbeLatency zeros, and process only touches channels below p.channels.
    std::vector<double> delay[2];
    // The read/write position is shared by both channels and advances once per frame.
    std::size_t delayPos = 0;
    clap_id timerId = CLAP_INVALID_ID;
    // The report starts zeroed; createProbe then sets renderMode and pipeWriteFd to -1.
    ProbeReport report{};
};

// The cast is valid only for plugin records built by createProbe, whose plugin_data is the owning
// Probe.
Probe& self(const clap_plugin_t* p) { return *static_cast<Probe*>(p->plugin_data); }

// This returns false when the host offers no thread-check extension, so the report counts only
// times the host positively said main thread.
bool onMain(const Probe& p) {
    return p.threadCheck != nullptr && p.threadCheck->is_main_thread != nullptr &&
           p.threadCheck->is_main_thread(p.host);
}

bool onAudio(const Probe& p) {
    return p.threadCheck != nullptr && p.threadCheck->is_audio_thread != nullptr &&
           p.threadCheck->is_audio_thread(p.host);
}

// Only core parameter-value events with finite values are taken. Gain is clamped to 0..2 and phase
// snaps to 0 or 1 at 0.5. Later events overwrite earlier ones regardless of their time, so gain
// events of 0.3 then 5.0 leave gain at 2.0 for the whole block.
void applyEvents(Probe& p, const clap_input_events_t* in) {
    if (in == nullptr) return;
    const std::uint32_t n = in->size(in);
    for (std::uint32_t i = 0; i < n; ++i) {
        const clap_event_header_t* h = in->get(in, i);
        if (h == nullptr || h->space_id != CLAP_CORE_EVENT_SPACE_ID || h->type != CLAP_EVENT_PARAM_VALUE) continue;
        const auto* ev = reinterpret_cast<const clap_event_param_value_t*>(h);
        if (!std::isfinite(ev->value)) continue;
        if (ev->param_id == kGain) p.gain = std::clamp(ev->value, 0.0, 2.0);
        if (ev->param_id == kPhase) p.phase = ev->value >= 0.5 ? 1.0 : 0.0;
    }
}

// --- extensions -----------------------------------------------------------

// PROBE_REPORTED_LATENCY makes it report another latency than its delay, as a faulty plug-in does.
const clap_plugin_latency_t kLatencyExt{[](const clap_plugin_t*) -> std::uint32_t {
    // When the variable is unset, the true delay kProbeLatency is reported; otherwise its integer
    // value is reported, whatever the delay really is.
    const char* reported = std::getenv("PROBE_REPORTED_LATENCY");
    return reported != nullptr ? static_cast<std::uint32_t>(std::atoi(reported)) : kProbeLatency;
}};

const clap_plugin_tail_t kTailExt{[](const clap_plugin_t*) -> std::uint32_t { return 0; }};

// The first callback says there is no hard realtime requirement. The second accepts only realtime
// and offline modes.
const clap_plugin_render_t kRenderExt{
    [](const clap_plugin_t*) { return false; },
    [](const clap_plugin_t* pl, clap_plugin_render_mode mode) {
        // The mode is stored before it is checked, so the report also shows a mode the probe
        // refused.
        self(pl).report.renderMode = mode;
        return mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE;
    }};

// The port's channel count and type follow the selected configuration, so after selecting config 0
// the host sees mono ports.
void fillPort(const Probe& p, bool input, clap_audio_port_info_t* info) {
    std::memset(info, 0, sizeof(*info));
    info->id = 0;
    std::snprintf(info->name, sizeof(info->name), "%s", input ? "In" : "Out");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
    info->channel_count = p.channels;
    info->port_type = p.channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    info->in_place_pair = CLAP_INVALID_ID;
}

// There is exactly one port per direction, and only index 0 is valid.
const clap_plugin_audio_ports_t kPortsExt{
    [](const clap_plugin_t*, bool) -> std::uint32_t { return 1; },
    [](const clap_plugin_t* pl, std::uint32_t index, bool input, clap_audio_port_info_t* info) {
        if (index != 0 || info == nullptr) return false;
        fillPort(self(pl), input, info);
        return true;
    }};

// There are two configs whose id equals their index. Index 0 gives 1 channel named "1-1", and
// index 1 gives 2 channels named "2-2", each with one main port in and out.
const clap_plugin_audio_ports_config_t kConfigExt{
    [](const clap_plugin_t*) -> std::uint32_t { return 2; },
    [](const clap_plugin_t*, std::uint32_t index, clap_audio_ports_config_t* c) {
        if (index > 1 || c == nullptr) return false;
        std::memset(c, 0, sizeof(*c));
        const std::uint32_t ch = index + 1;
        c->id = index;
        std::snprintf(c->name, sizeof(c->name), "%u-%u", ch, ch);
        c->input_port_count = c->output_port_count = 1;
        c->has_main_input = c->has_main_output = true;
        c->main_input_channel_count = c->main_output_channel_count = ch;
        c->main_input_port_type = c->main_output_port_type = ch == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
        return true;
    },
    [](const clap_plugin_t* pl, clap_id id) {
        if (id > 1) return false;
        self(pl).configIndex = id;
        self(pl).channels = id + 1;
        self(pl).report.channels = id + 1;
        return true;
    }};

const clap_plugin_params_t kParamsExt{
    [](const clap_plugin_t*) -> std::uint32_t { return 2; },
    [](const clap_plugin_t*, std::uint32_t index, clap_param_info_t* info) {
        if (index > 1 || info == nullptr) return false;
        std::memset(info, 0, sizeof(*info));
        info->id = index;
        if (index == kGain) {
            std::snprintf(info->name, sizeof(info->name), "Output Gain");
            info->flags = CLAP_PARAM_IS_AUTOMATABLE;
            info->min_value = 0.0;
            info->max_value = 2.0;
            info->default_value = 1.0;
        } else {
            std::snprintf(info->name, sizeof(info->name), "Phase");
            info->flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED;
            // Phase keeps the memset's 0 as its minimum and default, so its range is 0..1 with
            // default Normal.
            info->max_value = 1.0;
        }
        return true;
    },
    [](const clap_plugin_t* pl, clap_id id, double* out) {
        if (out == nullptr || id > 1) return false;
        *out = id == kGain ? self(pl).gain : self(pl).phase;
        return true;
    },
    [](const clap_plugin_t*, clap_id id, double v, char* buf, std::uint32_t cap) {
        if (buf == nullptr || id > 1) return false;
        // snprintf returns the length it wanted, so the call fails when the text plus its
        // terminator does not fit. For example, 1.5 becomes "1.50 x", which needs 7 bytes, so a
        // cap of 6 fails.
        const int n = id == kGain ? std::snprintf(buf, cap, "%.2f x", v)
                                  : std::snprintf(buf, cap, "%s", v >= 0.5 ? "Inverted" : "Normal");
        return n >= 0 && static_cast<std::uint32_t>(n) < cap;
    },
    [](const clap_plugin_t*, clap_id id, const char* text, double* out) {
        // For phase, any text other than exactly "Inverted" reads as 0. For gain, strtod takes the
        // leading number, so "1.50 x" gives 1.5, text with no number gives 0, and the result is
        // clamped to 0..2.
        if (text == nullptr || out == nullptr || id > 1) return false;
        if (id == kPhase) {
            *out = std::strcmp(text, "Inverted") == 0 ? 1.0 : 0.0;
            return true;
        }
        *out = std::clamp(std::strtod(text, nullptr), 0.0, 2.0);
        return true;
    },
    [](const clap_plugin_t* pl, const clap_input_events_t* in, const clap_output_events_t*) {
        // Flush applies events with the same rules as process, for a host that sends parameter
        // changes while not processing.
        applyEvents(self(pl), in);
    }};

const clap_plugin_state_t kStateExt{
    [](const clap_plugin_t* pl, const clap_ostream_t* s) {
        // The state is the two doubles written raw, 16 bytes in all; saving succeeds only if the
        // stream takes the whole 16 in one write.
        const double values[2] = {self(pl).gain, self(pl).phase};
        return s->write(s, values, sizeof(values)) == static_cast<std::int64_t>(sizeof(values));
    },
    [](const clap_plugin_t* pl, const clap_istream_t* s) {
        double values[2];
        // A short read fails before any field is touched, so a partial load keeps the old gain and
        // phase.
        if (s->read(s, values, sizeof(values)) != static_cast<std::int64_t>(sizeof(values))) return false;
        self(pl).gain = values[0];
        self(pl).phase = values[1];
        return true;
    }};

const clap_plugin_timer_support_t kTimerExt{
    [](const clap_plugin_t* pl, clap_id) { ++self(pl).report.timerTicks; }};

const clap_plugin_posix_fd_support_t kFdExt{[](const clap_plugin_t* pl, int fd, clap_posix_fd_flags_t flags) {
    char buffer[64];
    // Up to 64 bytes are drained per call, and only calls that actually read data count, so a test
    // can write to pipeWriteFd and wait for fdReads to rise.
    if ((flags & CLAP_POSIX_FD_READ) && read(fd, buffer, sizeof(buffer)) > 0) ++self(pl).report.fdReads;
}};

const ProbeReportExtension kReportExt{
    [](const void* pl) -> const ProbeReport* { return &self(static_cast<const clap_plugin_t*>(pl)).report; }};

// --- plug-in record -------------------------------------------------------

bool probeInit(const clap_plugin_t* pl) {
    Probe& p = self(pl);
    // The host pointer was checked non-null in createProbe, so each lookup can call get_extension
    // directly; a missing extension comes back as a null pointer.
    auto ext = [&](const char* id) { return p.host->get_extension(p.host, id); };
    p.threadCheck = static_cast<const clap_host_thread_check_t*>(ext(CLAP_EXT_THREAD_CHECK));
    p.log = static_cast<const clap_host_log_t*>(ext(CLAP_EXT_LOG));
    p.timers = static_cast<const clap_host_timer_support_t*>(ext(CLAP_EXT_TIMER_SUPPORT));
    // This records whether the host claimed the main thread while init ran.
    p.report.initOnMainThread = onMain(p) ? 1 : 0;
    const auto* track = static_cast<const clap_host_track_info_t*>(ext(CLAP_EXT_TRACK_INFO));
    clap_track_info_t info{};
    // The probe drops to mono only when the host's track info is read successfully and reports
    // exactly one audio channel; otherwise it stays stereo.
    if (track != nullptr && track->get != nullptr && track->get(p.host, &info) &&
        (info.flags & CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL) && info.audio_channel_count == 1) {
        p.channels = 1;
        p.configIndex = 0;
    }
    p.report.channels = p.channels;
    // This asks for a 20 ms timer. If the host never fills the id, timerId stays CLAP_INVALID_ID
    // and destroy skips unregistering.
    if (p.timers != nullptr && p.timers->register_timer != nullptr) p.timers->register_timer(p.host, 20, &p.timerId);
    p.fds = static_cast<const clap_host_posix_fd_support_t*>(ext(CLAP_EXT_POSIX_FD_SUPPORT));
    // The read end is watched by the host, and the write end is published in the report so a test
    // can wake the probe through on_fd.
    if (p.fds != nullptr && p.fds->register_fd != nullptr && pipe(p.pipeFds) == 0) {
        p.fds->register_fd(p.host, p.pipeFds[0], CLAP_POSIX_FD_READ);
        p.report.pipeWriteFd = p.pipeFds[1];
    }
    if (p.log != nullptr && p.log->log != nullptr) p.log->log(p.host, CLAP_LOG_INFO, "probe initialised");
    // Asking for a callback makes the host call on_main_thread later, which the record counts in
    // mainThreadCallbacks.
    if (p.host->request_callback != nullptr) p.host->request_callback(p.host);
    return true;
}

void probeDestroy(const clap_plugin_t* pl) {
    Probe* p = &self(pl);
    if (p->timers != nullptr && p->timers->unregister_timer != nullptr && p->timerId != CLAP_INVALID_ID)
        p->timers->unregister_timer(p->host, p->timerId);
    if (p->pipeFds[0] >= 0) {
        // pipeFds[0] is only set when the fd extension was found, so p->fds is non-null here.
        if (p->fds->unregister_fd != nullptr) p->fds->unregister_fd(p->host, p->pipeFds[0]);
        close(p->pipeFds[0]);
        close(p->pipeFds[1]);
    }
    // The plugin record lives inside the Probe, so it is gone after this.
    delete p;
}

bool probeActivate(const clap_plugin_t* pl, double, std::uint32_t, std::uint32_t) {
    Probe& p = self(pl);
    // Every activation refills the delay lines with kProbeLatency zeros, so output starts silent
    // each time regardless of what came before.
    for (auto& d : p.delay) d.assign(kProbeLatency, 0.0);
    p.delayPos = 0;
    return true;
}

clap_process_status probeProcess(const clap_plugin_t* pl, const clap_process_t* data) {
    Probe& p = self(pl);
    ProbeReport& r = p.report;
    ++r.processCalls;
    r.processOnAudioThread += onAudio(p) ? 1 : 0;
    r.processOnMainThread += onMain(p) ? 1 : 0;
    const auto frames = static_cast<std::int32_t>(data->frames_count);
    r.lastBlockFrames = frames;
    // The report starts at zero, so the first call seeds the minimum with its own frame count;
    // otherwise the minimum would stay 0.
    r.minBlockFrames = r.processCalls == 1 ? frames : std::min(r.minBlockFrames, frames);
    r.maxBlockFrames = std::max(r.maxBlockFrames, frames);
    // Events are applied before any audio, so the whole block uses their final values; this is
    // what makes block starts visible in the output.
    applyEvents(p, data->in_events);
    // Without ports, only the counters and parameters change.
    if (data->audio_inputs_count < 1 || data->audio_outputs_count < 1) return CLAP_PROCESS_CONTINUE;
    const auto& in = data->audio_inputs[0];
    const auto& out = data->audio_outputs[0];
    // Only channels present on both ports and in the selected configuration are written; any
    // further output channels are left as they were.
    const std::uint32_t channels = std::min({in.channel_count, out.channel_count, p.channels});
    // Inversion flips the sign of the gain, so a gain of 1.5 with phase Inverted scales by -1.5.
    const double g = p.phase >= 0.5 ? -p.gain : p.gain;
    for (std::uint32_t i = 0; i < data->frames_count; ++i) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            const double x = in.data64 != nullptr ? in.data64[c][i] : in.data32[c][i];
            // Each slot is read before it is overwritten, so the value leaving the line went in
            // kProbeLatency frames earlier. Input at frame 0 therefore reaches the output at frame
            // 24.
            const double y = p.delay[c][p.delayPos];
            p.delay[c][p.delayPos] = x * g;
            if (out.data64 != nullptr)
                out.data64[c][i] = y;
            else
                out.data32[c][i] = static_cast<float>(y);
        }
        // The shared position advances once per frame, after every channel has used it.
        p.delayPos = (p.delayPos + 1) % kProbeLatency;
    }
    return CLAP_PROCESS_CONTINUE;
}

const void* probeExtension(const clap_plugin_t*, const char* id) {
    // A null id becomes an empty string, which matches no extension, so nullptr is returned.
    const std::string ext = id != nullptr ? id : "";
    if (ext == CLAP_EXT_LATENCY) return &kLatencyExt;
    if (ext == CLAP_EXT_TAIL) return &kTailExt;
    if (ext == CLAP_EXT_RENDER) return &kRenderExt;
    if (ext == CLAP_EXT_AUDIO_PORTS) return &kPortsExt;
    if (ext == CLAP_EXT_AUDIO_PORTS_CONFIG) return &kConfigExt;
    if (ext == CLAP_EXT_PARAMS) return &kParamsExt;
    if (ext == CLAP_EXT_STATE) return &kStateExt;
    if (ext == CLAP_EXT_TIMER_SUPPORT) return &kTimerExt;
    if (ext == CLAP_EXT_POSIX_FD_SUPPORT) return &kFdExt;
    if (ext == kProbeReportExt) return &kReportExt;
    return nullptr;
}

const clap_plugin_t* createProbe(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    // Only the probe's own id creates an instance, and a failed allocation returns nullptr instead
    // of throwing.
    if (host == nullptr || id == nullptr || std::strcmp(id, kProbeId) != 0) return nullptr;
    auto* p = new (std::nothrow) Probe;
    if (p == nullptr) return nullptr;
    p->host = host;
    p->report.renderMode = -1;
    p->report.pipeWriteFd = -1;
    // The slots are, in order: descriptor, data, init, destroy, activate, a no-op deactivate, a
    // start_processing that always succeeds, no-op stop_processing and reset, process,
    // get_extension, and on_main_thread, which counts callbacks.
    p->plugin = {&kDescriptor, p, probeInit, probeDestroy, probeActivate,
                 [](const clap_plugin_t*) {},
                 [](const clap_plugin_t*) { return true; },
                 [](const clap_plugin_t*) {},
                 [](const clap_plugin_t*) {},
                 probeProcess, probeExtension,
                 [](const clap_plugin_t* pl) { ++self(pl).report.mainThreadCallbacks; }};
    return &p->plugin;
}

// The factory lists one descriptor at index 0 and builds it through createProbe.
const clap_plugin_factory_t kFactory{
    [](const clap_plugin_factory_t*) -> std::uint32_t { return 1; },
    [](const clap_plugin_factory_t*, std::uint32_t i) { return i == 0 ? &kDescriptor : nullptr; },
    createProbe};

}  // namespace

// The entry accepts any path on init, does nothing on deinit, and hands out only the plugin
// factory.
extern "C" __attribute__((visibility("default"))) const clap_plugin_entry_t clap_entry{
    CLAP_VERSION, [](const char*) { return true; }, [] {},
    [](const char* id) -> const void* {
        return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
    }};
