// The C side of the binding: the plug-in record's functions and the extension records,
// each forwarding to the PluginBinding behind plugin_data. A null plug-in pointer or
// missing instance is answered with the call's failure value.
#include <cstring>

#include "framework/plugin_binding.h"

namespace tovik {

// Static entry points the host calls through C function pointers. Each one recovers the
// PluginBinding from plugin_data and forwards to it. The constexpr records below group these
// entries per extension, so getExtension can hand out their addresses.
struct BindingCalls {
  static PluginBinding* self(const clap_plugin_t* plugin) {
    // Every entry checks this result, so a record whose plugin_data is null fails each call
    // instead of dereferencing it.
    return plugin ? static_cast<PluginBinding*>(plugin->plugin_data) : nullptr;
  }

  // clap_plugin
  static bool init(const clap_plugin_t* p) {
    auto* s = self(p);
    return s && s->init();
  }
  static void destroy(const clap_plugin_t* p) {
    if (auto* s = self(p)) s->destroy();
  }
  static bool activate(const clap_plugin_t* p, double sr, uint32_t minFrames, uint32_t maxFrames) {
    auto* s = self(p);
    return s && s->activate(sr, minFrames, maxFrames);
  }
  static void deactivate(const clap_plugin_t* p) {
    if (auto* s = self(p)) s->deactivate();
  }
  static bool startProcessing(const clap_plugin_t* p) {
    auto* s = self(p);
    return s && s->startProcessing();
  }
  static void stopProcessing(const clap_plugin_t* p) {
    if (auto* s = self(p)) s->stopProcessing();
  }
  static void reset(const clap_plugin_t* p) {
    if (auto* s = self(p)) s->reset();
  }
  static clap_process_status process(const clap_plugin_t* p, const clap_process_t* data) {
    auto* s = self(p);
    // Without a binding, the block is reported as CLAP_PROCESS_ERROR.
    return s ? s->process(data) : CLAP_PROCESS_ERROR;
  }
  static const void* getExtension(const clap_plugin_t* p, const char* id) {
    auto* s = self(p);
    return s ? s->getExtension(id) : nullptr;
  }
  static void onMainThread(const clap_plugin_t* p) {
    if (auto* s = self(p)) s->onMainThread();
  }

  // clap.state
  static bool stateSave(const clap_plugin_t* p, const clap_ostream_t* stream) {
    auto* s = self(p);
    return s && s->stateSave(stream);
  }
  static bool stateLoad(const clap_plugin_t* p, const clap_istream_t* stream) {
    auto* s = self(p);
    return s && s->stateLoad(stream);
  }

  // clap.render
  static bool hardRealtime(const clap_plugin_t*) { return false; }
  static bool renderSet(const clap_plugin_t* p, clap_plugin_render_mode mode) {
    auto* s = self(p);
    return s && s->renderSet(mode);
  }

  // clap.latency, clap.tail
  static uint32_t latency(const clap_plugin_t* p) {
    auto* s = self(p);
    // The binding's latency is narrowed to uint32_t for CLAP; without a binding, zero samples are
    // reported.
    return s ? static_cast<uint32_t>(s->latency()) : 0;
  }
  // Every instance reports a tail of zero.
  static uint32_t tail(const clap_plugin_t*) { return 0; }

  // clap.audio-ports
  static uint32_t portCount(const clap_plugin_t* p, bool isInput) {
    auto* s = self(p);
    // Port counts and descriptions come from io_, the same table whose entries configSelect
    // chooses among.
    return s ? s->io_.portCount(isInput) : 0;
  }
  static bool portGet(const clap_plugin_t* p, uint32_t index, bool isInput,
                      clap_audio_port_info_t* info) {
    auto* s = self(p);
    // A null info is refused here, so io_.portInfo always writes into a real record.
    return s && info && s->io_.portInfo(index, isInput, *info);
  }

  // clap.audio-ports-config
  static uint32_t configCount(const clap_plugin_t* p) {
    auto* s = self(p);
    // There is one configuration per entry in io_, and configSelect takes the entry's index as its
    // id.
    return s ? static_cast<uint32_t>(s->io_.count) : 0;
  }
  static bool configGet(const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config) {
    auto* s = self(p);
    return s && config && s->io_.configInfo(index, *config);
  }
  static bool configSelect(const clap_plugin_t* p, clap_id id) {
    auto* s = self(p);
    return s && s->selectIoConfig(id);
  }

  // clap.params
  static uint32_t paramCount(const clap_plugin_t* p) {
    auto* s = self(p);
    // paramCount_ bounds every id check in the params calls, which use a parameter's id as its
    // index.
    return s ? static_cast<uint32_t>(s->paramCount_) : 0;
  }
  static bool paramInfo(const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
    auto* s = self(p);
    return s && s->paramInfo(index, info);
  }
  static bool paramValue(const clap_plugin_t* p, clap_id id, double* value) {
    auto* s = self(p);
    return s && s->paramValue(id, value);
  }
  static bool valueToText(const clap_plugin_t* p, clap_id id, double value, char* out,
                          uint32_t capacity) {
    auto* s = self(p);
    return s && s->paramValueToText(id, value, out, capacity);
  }
  static bool textToValue(const clap_plugin_t* p, clap_id id, const char* text, double* value) {
    auto* s = self(p);
    return s && s->paramTextToValue(id, text, value);
  }
  static void flush(const clap_plugin_t* p, const clap_input_events_t* in,
                    const clap_output_events_t* out) {
    // paramsFlush applies the host's input events and then drains the editor's pending edits into
    // out.
    if (auto* s = self(p)) s->paramsFlush(in, out);
  }

  // clap.timer-support
  static void onTimer(const clap_plugin_t* p, clap_id timerId) {
    if (auto* s = self(p)) s->onTimer(timerId);
  }

  // The records are constexpr tables of plain function pointers, so one static copy serves every
  // instance; instances are told apart only through plugin_data.
  static constexpr clap_plugin_state_t kState{stateSave, stateLoad};
  static constexpr clap_plugin_render_t kRender{hardRealtime, renderSet};
  static constexpr clap_plugin_latency_t kLatency{latency};
  static constexpr clap_plugin_tail_t kTail{tail};
  static constexpr clap_plugin_audio_ports_t kAudioPorts{portCount, portGet};
  static constexpr clap_plugin_audio_ports_config_t kAudioPortsConfig{configCount, configGet,
                                                                      configSelect};
  static constexpr clap_plugin_params_t kParams{paramCount,  paramInfo,   paramValue,
                                                valueToText, textToValue, flush};
  static constexpr clap_plugin_timer_support_t kTimerSupport{onTimer};
};

// Only the function pointers are filled in. For these calls to reach a binding, the record's
// plugin_data must point at a PluginBinding.
void fillPluginRecord(clap_plugin_t& record) {
  record.init = BindingCalls::init;
  record.destroy = BindingCalls::destroy;
  record.activate = BindingCalls::activate;
  record.deactivate = BindingCalls::deactivate;
  record.start_processing = BindingCalls::startProcessing;
  record.stop_processing = BindingCalls::stopProcessing;
  record.reset = BindingCalls::reset;
  record.process = BindingCalls::process;
  record.get_extension = BindingCalls::getExtension;
  record.on_main_thread = BindingCalls::onMainThread;
}

const void* PluginBinding::getExtension(const char* id) {
  // A null id matches nothing.
  if (id == nullptr) return nullptr;
  // The plug-in's own lookup comes first, so its custom ids need not be standard ones.
  if (const void* own = extensionLookup(id)) return own;
  // Ids are compared as whole C strings, so only an exact id matches.
  const auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
  if (is(CLAP_EXT_STATE)) return &BindingCalls::kState;
  if (is(CLAP_EXT_RENDER)) return &BindingCalls::kRender;
  if (is(CLAP_EXT_LATENCY)) return &BindingCalls::kLatency;
  if (is(CLAP_EXT_AUDIO_PORTS)) return &BindingCalls::kAudioPorts;
  if (is(CLAP_EXT_AUDIO_PORTS_CONFIG)) return &BindingCalls::kAudioPortsConfig;
  if (is(CLAP_EXT_PARAMS)) return &BindingCalls::kParams;
  // The host calls on_timer through this record; it drives the idle tick.
  if (is(CLAP_EXT_TIMER_SUPPORT)) return &BindingCalls::kTimerSupport;
  // The descriptor and GUI records come from the binding itself rather than from the static
  // records above.
  if (is(CLAP_EXT_POSIX_FD_SUPPORT)) return posixFdExtension();
  if (is(CLAP_EXT_GUI)) return guiExtension();
  if (is(CLAP_EXT_TAIL)) return &BindingCalls::kTail;
  // Any other id returns null, which tells the host the extension is not supported.
  return nullptr;
}

}  // namespace tovik
