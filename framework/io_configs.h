#pragma once
// Audio I/O configurations from a channel I/O text such as "1-1 2-2": configurations
// separated by blanks, inputs "-" outputs, the ports of one side separated by ".", each port
// given by its channel count. The first port of each side is the main port.

#include <cstdint>

#include "framework/clap/clap.h"
#include "framework/host_proxy.h"

namespace tovik {

inline constexpr int kMaxIoConfigs = 4;
inline constexpr int kMaxPortsPerSide = 2;

struct IoConfig {
  int inputPorts = 0;
  int outputPorts = 0;
  int inputChannels[kMaxPortsPerSide] = {};
  int outputChannels[kMaxPortsPerSide] = {};
  char name[32] = {};
};

struct IoConfigs {
  IoConfig configs[kMaxIoConfigs];
  int count = 0;
  int selected = 0;

  // False for text we cannot represent; configurations parsed so far stay.
  bool parse(const char* text);
  // The configuration whose main input and main output have `channels` channels, or -1.
  int find(int channels) const;
  // CLAP init: a one-channel track gets mono, every other host the stereo configuration.
  void chooseForTrack(const HostProxy& host);

  const IoConfig& current() const { return configs[selected]; }
  uint32_t portCount(bool isInput) const;
  bool portInfo(uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
  bool configInfo(uint32_t index, clap_audio_ports_config_t& info) const;
};

// "mono", "stereo", or null for other channel counts.
const char* portTypeFor(int channels);

}  // namespace tovik
