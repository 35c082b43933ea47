/*
 * Bundles the in-process CLAP plug-in with its parameter map and relays what the plug-in reports
 * to the VST3 host. create registers each working Instance in a process-wide list of weak pointers
 * under a mutex, and find searches that list by key so the controller can share the component's
 * Instance. Output events from the plug-in pass through editSink_ into a single-producer queue of
 * Edits. pump, on the main thread, drains them to the component handler, then turns the atomic
 * latency, values and dirty flags set by the HostEvents callbacks into restart or dirty calls.
 */
#include "formats/vst3/instance.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "formats/common/param_event.h"
#include "formats/vst3/plugin_state.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace tovik::vst3 {
namespace {

// Function-local statics are built on first use, so the lock and list exist whichever file calls
// first.
std::mutex& registryLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::weak_ptr<Instance>>& registry() {
  static std::vector<std::weak_ptr<Instance>> live;
  return live;
}

}  // namespace

Instance::Instance() : plugin_(clap_entry, "") {
  // editSink_ points back to this Instance, so the static pushEdit can recover it from the list.
  editSink_.ctx = this;
  editSink_.try_push = &Instance::pushEdit;
}

// By the time this runs, this Instance's own weak pointer has expired, so sweeping expired entries
// also removes it.
Instance::~Instance() {
  setHandler(nullptr);
  std::lock_guard<std::mutex> lock(registryLock());
  auto& live = registry();
  live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }), live.end());
}

// Null if the plug-in failed, lacks the params or state extension, or cannot save; that first save
// fixes the size later states are checked against. Registration comes last, so only complete
// Instances can be found.
std::shared_ptr<Instance> Instance::create() {
  auto instance = std::make_shared<Instance>();
  formats::InProcessPlugin& plugin = instance->plugin_;
  if (!plugin.ok() || plugin.params() == nullptr || plugin.state() == nullptr) return nullptr;
  plugin.setEvents(instance.get());
  instance->params_.build(plugin);
  const auto state = saveState(plugin);
  if (!state) return nullptr;
  instance->stateSize_ = state->size();
  instance->reportedLatency_ = plugin.latency() ? plugin.latency()->get(plugin.plugin()) : 0;
  std::lock_guard<std::mutex> lock(registryLock());
  registry().push_back(instance);
  return instance;
}

// A linear search; lock() skips entries whose Instance is already gone.
std::shared_ptr<Instance> Instance::find(int64_t key) {
  std::lock_guard<std::mutex> lock(registryLock());
  for (const auto& weak : registry()) {
    auto instance = weak.lock();
    if (instance && instance->key() == key) return instance;
  }
  return nullptr;
}

void Instance::setHandler(v3_component_handler** handler) {
  if (handler) v3_cpp_obj_ref(handler);
  if (handler_) v3_cpp_obj_unref(handler_);
  handler_ = handler;
}

// Only core-space value and gesture events pass, each size-checked before the cast; the rest, and
// any push onto a full queue of 1024, return false.
bool Instance::pushEdit(const clap_output_events_t* list, const clap_event_header_t* event) {
  auto* self = static_cast<Instance*>(list->ctx);
  if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID) return false;
  Edit edit;
  edit.type = event->type;
  if (event->type == CLAP_EVENT_PARAM_VALUE && event->size >= sizeof(clap_event_param_value_t)) {
    const auto* value = reinterpret_cast<const clap_event_param_value_t*>(event);
    edit.id = value->param_id;
    edit.value = value->value;
  } else if ((event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END) &&
             event->size >= sizeof(clap_event_param_gesture_t)) {
    edit.id = reinterpret_cast<const clap_event_param_gesture_t*>(event)->param_id;
  } else {
    return false;
  }
  return self->edits_.push(edit);
}

// Edits with an unknown id, or with no handler, are still popped and then dropped, so the queue
// always empties.
void Instance::deliverEdits() {
  Edit edit;
  while (edits_.pop(edit)) {
    const ParamEntry* p = params_.find(edit.id);
    if (handler_ == nullptr || p == nullptr) continue;
    v3_component_handler* h = v3_cpp_obj(handler_);
    if (edit.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
      h->begin_edit(handler_, p->id);
    else if (edit.type == CLAP_EVENT_PARAM_GESTURE_END)
      h->end_edit(handler_, p->id);
    else
      h->perform_edit(handler_, p->id, ParamMap::toNormalised(*p, edit.value));
  }
}

// The plug-in is pumped first, so its callbacks raise flags and queue edits before they are read.
// With no handler the flags are left set for a later pump; each is exchanged to false so one raise
// gives one report.
void Instance::pump() {
  if (!plugin_.isMainThread()) return;
  plugin_.pump(active.load(), &editSink_);
  deliverEdits();
  if (handler_ == nullptr) return;
  v3_component_handler* h = v3_cpp_obj(handler_);
  if (latencyCheck_.exchange(false) && plugin_.latency()) {
    const uint32_t now = plugin_.latency()->get(plugin_.plugin());
    if (now != reportedLatency_) {
      reportedLatency_ = now;
      h->restart_component(handler_, V3_RESTART_LATENCY_CHANGED);
    }
  }
  if (valuesChanged_.exchange(false)) h->restart_component(handler_, V3_RESTART_PARAM_VALUES_CHANGED);
  if (dirty_.exchange(false)) {
    v3_component_handler2** second = nullptr;
    // The dirty mark needs the second handler interface; the reference that query adds is released
    // right after.
    if (v3_cpp_obj_query_interface(handler_, v3_component_handler2_iid, &second) == V3_OK && second) {
      v3_cpp_obj(second)->set_dirty(second, true);
      v3_cpp_obj_unref(second);
    }
  }
}

// Refused while active, off the main thread or without flush. The one-event input list uses the
// event itself as its context, and edits the flush produces go to editSink_.
bool Instance::setFromMainThread(clap_id id, double clapValue) {
  const clap_plugin_params_t* params = plugin_.params();
  if (active.load() || !plugin_.isMainThread() || params->flush == nullptr) return false;
  clap_event_param_value_t event = formats::paramValueEvent(id, clapValue);
  const clap_input_events_t in{
      &event, [](const clap_input_events_t*) -> uint32_t { return 1; },
      [](const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
        return index == 0 ? &static_cast<const clap_event_param_value_t*>(list->ctx)->header : nullptr;
      }};
  params->flush(plugin_.plugin(), &in, &editSink_);
  return true;
}

// False whenever no view is set.
bool Instance::resizeRequested(uint32_t width, uint32_t height) {
  return view_ != nullptr && view_->resizeRequested(width, height);
}

void Instance::watchesChanged() {
  if (view_) view_->watchesChanged();
}

}  // namespace tovik::vst3
