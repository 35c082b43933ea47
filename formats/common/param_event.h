#pragma once
// A CLAP parameter value event as every adapter sends it: no note, port, channel or key.

#include <cstdint>

#include "framework/clap/clap.h"

namespace tovik::formats {

inline clap_event_param_value_t paramValueEvent(clap_id id, double hostValue, uint32_t time = 0) {
  clap_event_param_value_t e{};
  e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.param_id = id;
  e.note_id = -1;
  e.port_index = -1;
  e.channel = -1;
  e.key = -1;
  e.value = hostValue;
  return e;
}

}  // namespace tovik::formats
