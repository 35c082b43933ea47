/*
 * Turns the host's per-parameter point queues into one fixed-size array of CLAP value events,
 * sorted by offset. collect empties it at each block and fills it through add; slice lends a range
 * through the single list_ member, so only the most recent slice is valid.
 */
#include "formats/vst3/block_events.h"

#include <algorithm>

#include "formats/common/param_event.h"

namespace tovik::vst3 {

void BlockEvents::add(int32_t offset, clap_id id, double value) {
  // Insertion keeps the order stable: equal offsets stay in the host's order.
  int at = count_;
  // Shifts later offsets up by one; an equal offset stops the shift, so the new event goes after
  // it.
  while (at > 0 && offsets_[at - 1] > offset) {
    offsets_[at] = offsets_[at - 1];
    events_[at] = events_[at - 1];
    --at;
  }
  events_[at] = formats::paramValueEvent(id, value);
  offsets_[at] = offset;
  ++count_;
}

void BlockEvents::collect(v3_param_changes** changes, const ParamMap& map, int32_t frames) {
  count_ = 0;
  if (changes == nullptr || *changes == nullptr) return;
  v3_param_changes* list = v3_cpp_obj(changes);
  const int32_t queues = list->get_param_count(changes);
  // The last valid frame; a zero-frame block still clamps to 0.
  const int32_t last = std::max(frames - 1, 0);
  for (int32_t q = 0; q < queues; ++q) {
    v3_param_value_queue** queue = list->get_param_data(changes, q);
    if (queue == nullptr || *queue == nullptr) continue;
    v3_param_value_queue* points = v3_cpp_obj(queue);
    const ParamEntry* p = map.find(points->get_param_id(queue));
    const int32_t n = points->get_point_count(queue);
    if (p == nullptr || n <= 0) continue;
    // If all of a queue's points fit, all are taken; otherwise only its last. With 2046 events
    // stored, a queue of 5 points adds only point 4.
    const int32_t first = (kMaxEvents - count_ >= n) ? 0 : n - 1;
    // When the array is full, the remaining queues are skipped.
    if (count_ == kMaxEvents) break;
    for (int32_t i = first; i < n; ++i) {
      int32_t offset = 0;
      double value = 0.0;
      if (points->get_point(queue, i, &offset, &value) != V3_OK) continue;
      add(std::clamp(offset, 0, last), p->id, ParamMap::toClap(*p, value));
    }
  }
}

// The size and get callbacks read the slice bounds from this object at call time; get returns null
// past the end.
const clap_input_events_t* BlockEvents::slice(int begin, int end) {
  sliceBegin_ = begin;
  sliceEnd_ = end;
  list_.ctx = this;
  list_.size = [](const clap_input_events_t* l) -> uint32_t {
    const auto* self = static_cast<const BlockEvents*>(l->ctx);
    return static_cast<uint32_t>(self->sliceEnd_ - self->sliceBegin_);
  };
  list_.get = [](const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t* {
    const auto* self = static_cast<const BlockEvents*>(l->ctx);
    const int at = self->sliceBegin_ + static_cast<int>(index);
    return at < self->sliceEnd_ ? &self->events_[at].header : nullptr;
  };
  return &list_;
}

}  // namespace tovik::vst3
