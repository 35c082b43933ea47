#pragma once
// The parameter control ports as CLAP parameter events: each run compares every port with the
// value last sent and turns the differences into value events at the run's first frame.
// Audio thread, no allocation: the events live in a fixed array.

#include <cstdint>

#include "dsp/param_index.h"
#include "framework/clap/clap.h"
#include "framework/param.h"

namespace tovik::lv2 {

class ParamPorts {
 public:
  ParamPorts();

  // LV2 connect_port for the ports 0 .. kNumParams-1.
  void connect(std::uint32_t index, const float* port) { ports_[index] = port; }

  // Collects the changes since the last call (every connected port on the first call) as
  // the event list `events()` hands the plug-in.
  void collect();
  const clap_input_events_t* events() const { return &list_; }
  std::uint32_t size() const { return count_; }

 private:
  static std::uint32_t listSize(const clap_input_events_t* list);
  static const clap_event_header_t* listGet(const clap_input_events_t* list, std::uint32_t i);

  // The plug-in's own parameter table: plain port values to the values CLAP events carry.
  Param table_[kNumParams];
  const float* ports_[kNumParams] = {};
  float sent_[kNumParams] = {};
  bool primed_ = false;
  clap_event_param_value_t queue_[kNumParams] = {};
  std::uint32_t count_ = 0;
  clap_input_events_t list_{this, listSize, listGet};
};

}  // namespace tovik::lv2
