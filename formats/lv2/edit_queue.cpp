/*
 * Turns the plug-in's CLAP output events into Edit records on a single-producer queue; only
 * core-space value and gesture events are kept.
 */
#include "formats/lv2/edit_queue.h"

namespace tovik::lv2 {

bool EditQueue::tryPush(const clap_output_events_t* list, const clap_event_header_t* event) {
  auto* self = static_cast<EditQueue*>(list->ctx);
  // Skipped events still report success to the plug-in.
  if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID) return true;
  Edit edit;
  switch (event->type) {
    case CLAP_EVENT_PARAM_VALUE: {
      const auto* e = reinterpret_cast<const clap_event_param_value_t*>(event);
      edit = {Edit::kValue, e->param_id, e->value};
      break;
    }
    case CLAP_EVENT_PARAM_GESTURE_BEGIN:
    case CLAP_EVENT_PARAM_GESTURE_END: {
      const auto* e = reinterpret_cast<const clap_event_param_gesture_t*>(event);
      edit = {event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? Edit::kBegin : Edit::kEnd,
              e->param_id, 0.0};
      break;
    }
    default:
      return true;  // nothing an LV2 host could take
  }
  // False once the 256-entry queue is full, so the edit is reported as not taken.
  return self->queue_.push(edit);
}

}  // namespace tovik::lv2
