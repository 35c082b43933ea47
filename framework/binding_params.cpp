// The parameter, state, render and configuration extensions of the binding.
#include <cstdio>

#include "framework/event_io.h"
#include "framework/param_state.h"
#include "framework/plugin_binding.h"

namespace tovik {

bool PluginBinding::paramInfo(uint32_t index, clap_param_info_t* info) const {
  if (info == nullptr || index >= static_cast<uint32_t>(paramCount_)) return false;
  const Param& p = params_[index];
  *info = clap_param_info_t{};
  info->id = index;
  info->flags = CLAP_PARAM_REQUIRES_PROCESS | CLAP_PARAM_IS_AUTOMATABLE;
  if (p.stepped()) info->flags |= CLAP_PARAM_IS_STEPPED;
  info->cookie = nullptr;
  std::snprintf(info->name, sizeof info->name, "%s", p.name());
  std::snprintf(info->module, sizeof info->module, "%s", p.group());
  info->min_value = p.hostMin();
  info->max_value = p.hostMax();
  info->default_value = p.hostDefault();
  return true;
}

bool PluginBinding::paramValue(clap_id id, double* value) const {
  if (value == nullptr || id >= static_cast<uint32_t>(paramCount_)) return false;
  *value = params_[id].hostValue();
  return true;
}

bool PluginBinding::paramValueToText(clap_id id, double value, char* out, uint32_t capacity) const {
  if (id >= static_cast<uint32_t>(paramCount_)) return false;
  return params_[id].hostValueToText(value, out, capacity);
}

bool PluginBinding::paramTextToValue(clap_id id, const char* text, double* value) const {
  if (value == nullptr || id >= static_cast<uint32_t>(paramCount_)) return false;
  double plain = 0.0;
  if (!params_[id].textToPlain(text, plain)) return false;
  *value = params_[id].toHost(plain);
  return true;
}

void PluginBinding::paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out) {
  applyInputEvents(in, params_, paramCount_, toEditor_);
  // Host values for the editor wait for the tick: a resting one comes back to full pace for
  // them. Not active, this is the main thread; active, it may be the audio thread, which only
  // marks the wake and asks for the main thread.
  const bool values = in != nullptr && in->size != nullptr && in->size(in) > 0;
  if (values && idleResting_.load(std::memory_order_relaxed)) {
    if (!isActive()) {
      wakeIdleTick();
    } else {
      idleWakeWanted_.store(true, std::memory_order_relaxed);
      host_.requestCallback();
    }
  }
  drainEditorEdits(toHost_, out);
}

bool PluginBinding::stateSave(const clap_ostream_t* stream) {
  return saveParamState(params_, paramCount_, stream);
}

bool PluginBinding::stateLoad(const clap_istream_t* stream) {
  const StateLoadResult result = loadParamState(params_, paramCount_, stream);
  if (result == StateLoadResult::kShort) {
    // The leading fields took effect: an open editor must show them.
    for (int i = 0; i < paramCount_; ++i) onParamValueForEditor(i, params_[i].value());
    return false;
  }
  if (result != StateLoadResult::kComplete) return false;
  onStateRestored();
  if (host_.params() != nullptr) {
    if (host_.paramsComplete())
      host_.params()->rescan(host_.host(), CLAP_PARAM_RESCAN_VALUES);
    else
      host_.logMisbehaviour("clap_host_params is partially implemented");
  }
  return true;
}

bool PluginBinding::renderSet(int32_t mode) {
  if (mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE) {
    offline_.store(mode == CLAP_RENDER_OFFLINE, std::memory_order_relaxed);
    return true;
  }
  char message[96];
  std::snprintf(message, sizeof message,
                "host called clap_plugin_render.set_mode with an unknown mode : %d", mode);
  host_.logMisbehaviour(message);
  return false;
}

bool PluginBinding::selectIoConfig(clap_id id) {
  // The channel count must not change under allocated buffers and a running engine.
  if (isActive() || id >= static_cast<uint32_t>(io_.count)) return false;
  io_.selected = static_cast<int>(id);
  return true;
}

}  // namespace tovik
