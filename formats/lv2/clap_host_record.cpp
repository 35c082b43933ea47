/*
 * Plays the CLAP host for the LV2 adapter. initHostRecord fills a clap_host_t whose host_data
 * points at the HostRecord, and the file-local callbacks recover it through recordOf. Requests
 * answered later (callback, restart, flush) become atomic flags on the record, timers go to its
 * HostTimers, and resizes go to its UiHooks. The extension tables are file-level constants shared
 * by every record. tInRun, set by AudioThreadScope during LV2's run, drives the thread-check
 * answers and silences logging.
 */
#include "formats/lv2/clap_host_record.h"

#include <cstdio>
#include <cstring>

#include "tovik_version.h"

namespace tovik::lv2 {
namespace {

thread_local bool tInRun = false;

HostRecord* recordOf(const clap_host_t* host) {
  return host ? static_cast<HostRecord*>(host->host_data) : nullptr;
}

// The struct is zeroed first so unset fields read as 0. One channel reports a mono port and any
// other count reports stereo; for example, 2 gives stereo with 2 channels.
bool trackInfoGet(const clap_host_t* host, clap_track_info_t* info) {
  const HostRecord* record = recordOf(host);
  if (record == nullptr || info == nullptr) return false;
  *info = clap_track_info_t{};
  info->flags = CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL;
  info->audio_channel_count = record->channels;
  info->audio_port_type = record->channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
  return true;
}

// A thread inside run is never the main thread, even when it is the instantiating thread.
bool isMainThread(const clap_host_t* host) {
  const HostRecord* record = recordOf(host);
  return record && !tInRun && std::this_thread::get_id() == record->mainThread;
}
bool isAudioThread(const clap_host_t*) { return tInRun; }

// Nothing is printed while the calling thread is inside run.
void log(const clap_host_t*, clap_log_severity severity, const char* message) {
  if (severity >= CLAP_LOG_WARNING && !tInRun) std::fprintf(stderr, "Tovik (LV2): %s\n", message);
}

// LV2 reads the latency from its port on every run; nothing to pass on.
void latencyChanged(const clap_host_t*) {}
// LV2 hosts read the control ports and save through the state interface when they decide to;
// a flush is the UI's to make (a processing plug-in sends its edits from process).
void paramsRescan(const clap_host_t*, clap_param_rescan_flags) {}
void paramsClear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
// Stored for the adapter to act on later; the host never flushes from inside this call.
void paramsRequestFlush(const clap_host_t* host) {
  if (HostRecord* record = recordOf(host)) record->flushRequested = true;
}
void stateMarkDirty(const clap_host_t*) {}

// Timer bookkeeping is HostTimers'; a host without a record fails.
bool registerTimer(const clap_host_t* host, uint32_t periodMs, clap_id* id) {
  HostRecord* record = recordOf(host);
  return record && record->timers.add(periodMs, id);
}
bool unregisterTimer(const clap_host_t* host, clap_id id) {
  HostRecord* record = recordOf(host);
  return record && record->timers.remove(id);
}

// The editor lives in the LV2 host's window (ui:parent): resizing goes through ui:resize,
// showing and hiding are the host's.
void guiHintsChanged(const clap_host_t*) {}
// False unless an open UI has set its resize hook.
bool guiRequestResize(const clap_host_t* host, uint32_t width, uint32_t height) {
  HostRecord* record = recordOf(host);
  return record && record->ui.requestResize &&
         record->ui.requestResize(record->ui.context, width, height);
}
bool guiRequestShowHide(const clap_host_t*) { return false; }
void guiClosed(const clap_host_t*, bool) {}

const clap_host_timer_support_t kTimers{registerTimer, unregisterTimer};
// One function serves both request_show and request_hide, so both are refused.
const clap_host_gui_t kGui{guiHintsChanged, guiRequestResize, guiRequestShowHide,
                           guiRequestShowHide, guiClosed};
const clap_host_track_info_t kTrackInfo{trackInfoGet};
const clap_host_thread_check_t kThreadCheck{isMainThread, isAudioThread};
const clap_host_log_t kLog{log};
const clap_host_latency_t kLatency{latencyChanged};
const clap_host_params_t kParams{paramsRescan, paramsClear, paramsRequestFlush};
const clap_host_state_t kState{stateMarkDirty};

// Ids not listed here get null.
const void* getExtension(const clap_host_t*, const char* id) {
  if (id == nullptr) return nullptr;
  if (std::strcmp(id, CLAP_EXT_TRACK_INFO) == 0) return &kTrackInfo;
  if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &kThreadCheck;
  if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &kLog;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatency;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kState;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimers;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kGui;
  return nullptr;
}

// Restart and callback requests only set flags on the record; the adapter acts on them later.
void requestRestart(const clap_host_t* host) {
  if (HostRecord* record = recordOf(host)) record->restartRequested = true;
}
void requestProcess(const clap_host_t*) {}
void requestCallback(const clap_host_t* host) {
  if (HostRecord* record = recordOf(host)) record->callbackRequested = true;
}

}  // namespace

// host_data points at `record`, so the record must stay at this address while the plug-in may call
// the host.
void initHostRecord(HostRecord& record, int channels) {
  record.channels = channels;
  record.mainThread = std::this_thread::get_id();
  record.host = clap_host_t{CLAP_VERSION,   &record,        "Tovik LV2 adapter", "Velmora", "",
                            kVersionText,   getExtension,   requestRestart,      requestProcess,
                            requestCallback};
}

// Sets tInRun for the calling thread; the destructor clears it.
AudioThreadScope::AudioThreadScope() { tInRun = true; }
AudioThreadScope::~AudioThreadScope() { tInRun = false; }

}  // namespace tovik::lv2
