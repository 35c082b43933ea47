/*
 * Turns changed control-port values into CLAP value events held in a fixed array, which the input
 * event list reads back by index.
 */
#include "formats/lv2/param_ports.h"

#include <cmath>

#include "formats/common/param_event.h"
#include "plugin/param_table.h"

namespace tovik::lv2 {

ParamPorts::ParamPorts() { initTovikParams(table_); }

void ParamPorts::collect() {
  count_ = 0;
  for (int i = 0; i < kNumParams; ++i) {
    if (ports_[i] == nullptr) continue;
    const float value = *ports_[i];
    // A NaN port is left alone, as the plug-in refuses non-finite values.
    if (!std::isfinite(value) || (primed_ && value == sent_[i])) continue;
    sent_[i] = value;
    queue_[count_++] =
        formats::paramValueEvent(static_cast<clap_id>(i), table_[i].toHost(table_[i].constrain(value)));
  }
  primed_ = true;
}

std::uint32_t ParamPorts::listSize(const clap_input_events_t* list) {
  return static_cast<const ParamPorts*>(list->ctx)->count_;
}

const clap_event_header_t* ParamPorts::listGet(const clap_input_events_t* list, std::uint32_t i) {
  const auto* self = static_cast<const ParamPorts*>(list->ctx);
  // Indexes past this run's count give null.
  return i < self->count_ ? &self->queue_[i].header : nullptr;
}

}  // namespace tovik::lv2
