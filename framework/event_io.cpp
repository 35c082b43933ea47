/*
 * Moves parameter changes across the process call: host value events are applied to the parameters
 * and echoed to the editor queue, and queued editor edits become host output events. Both run per
 * block; neither allocates.
 */
#include "framework/event_io.h"

#include <cmath>

namespace tovik {

void applyInputEvents(const clap_input_events_t* in, Param* params, int paramCount,
                      ParamChangeQueue& toEditor) {
  // A missing queue or callback means nothing is applied.
  if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
  const uint32_t count = in->size(in);
  for (uint32_t i = 0; i < count; ++i) {
    const clap_event_header_t* header = in->get(in, i);
    // Only core parameter-value events whose size covers the full record are read.
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID ||
        header->type != CLAP_EVENT_PARAM_VALUE || header->size < sizeof(clap_event_param_value_t))
      continue;
    const auto* event = reinterpret_cast<const clap_event_param_value_t*>(header);
    // param_id indexes params directly, so ids at or past paramCount are skipped.
    if (event->param_id >= static_cast<uint32_t>(paramCount)) continue;
    if (!std::isfinite(event->value)) continue;  // would poison the engine
    Param& param = params[event->param_id];
    param.set(param.fromHost(event->value));
    // The editor gets the value as stored after set, not the host's raw value.
    toEditor.push(ParamChange{static_cast<int32_t>(event->param_id), param.value()});
  }
}

void drainEditorEdits(EditorEditQueue& edits, const clap_output_events_t* out) {
  const bool canPush = out != nullptr && out->try_push != nullptr;
  EditorEdit edit;
  while (edits.pop(edit)) {
    // Without try_push, edits are still popped, so the queue empties anyway.
    if (!canPush) continue;
    if (edit.kind == EditKind::kValue) {
      clap_event_param_value_t event{};
      event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
      event.param_id = static_cast<clap_id>(edit.index);
      event.cookie = nullptr;
      // Per CLAP, -1 in these fields is a wildcard: the change applies to every note, port,
      // channel and key.
      event.note_id = -1;
      event.port_index = -1;
      event.channel = -1;
      event.key = -1;
      event.value = edit.value;
      out->try_push(out, &event.header);
    } else {
      clap_event_param_gesture_t event{};
      const uint16_t type = edit.kind == EditKind::kGestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                 : CLAP_EVENT_PARAM_GESTURE_END;
      event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
      event.param_id = static_cast<clap_id>(edit.index);
      out->try_push(out, &event.header);
    }
  }
}

}  // namespace tovik
