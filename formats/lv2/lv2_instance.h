#pragma once
// What one LV2 instance of Tovik holds: the CLAP plug-in it runs and the ports it was given.
// The UI reaches this record through instance-access.

#include <cstdint>

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include "formats/lv2/clap_instance.h"
#include "formats/lv2/param_ports.h"

namespace tovik::lv2 {

struct Lv2Instance {
  ClapInstance clap;
  ParamPorts params;
  std::uint32_t channels = 2;
  double sampleRate = 48000.0;
  std::uint32_t maxBlock = 0;
  const float* deltaPort = nullptr;
  float deltaSent = 0.0f;
  float* latencyPort = nullptr;
  const float* inputs[2] = {};
  float* outputs[2] = {};
  std::int64_t steadyTime = 0;
  LV2_URID_Map* map = nullptr;  // null when the host has none: no state then
};

// LV2 state: save and restore of Tovik's own state bytes.
const void* stateInterface();

}  // namespace tovik::lv2
