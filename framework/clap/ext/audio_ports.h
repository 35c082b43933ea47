/*
 * Declares the audio-ports extension, through which the host asks how many input or output ports
 * the plug-in has and fills a clap_audio_port_info for each index. The host side's rescan, with
 * CLAP_AUDIO_PORTS_RESCAN_ bits, tells the host which parts of that answer to read again.
 */
#pragma once
// CLAP ABI: "clap.audio-ports".

#include "framework/clap/host.h"
#include "framework/clap/plugin.h"

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

// Bits for clap_audio_port_info.flags; they combine.
inline constexpr uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1u << 0;
inline constexpr uint32_t CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1;
inline constexpr uint32_t CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2;
inline constexpr uint32_t CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3;

inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_NAMES = 1u << 0;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1u << 1;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1u << 2;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1u << 3;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1u << 4;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_LIST = 1u << 5;

extern "C" {

struct clap_audio_port_info {
  clap_id id;
  // 256 bytes, as the asserted offsets 4 and 260 show.
  char name[CLAP_NAME_SIZE];
  uint32_t flags;
  uint32_t channel_count;
  const char* port_type;  // "mono", "stereo", or null when unspecified
  clap_id in_place_pair;  // CLAP_INVALID_ID = no in-place processing
};
using clap_audio_port_info_t = clap_audio_port_info;

struct clap_plugin_audio_ports {
  // is_input selects the input or output port list.
  uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
  bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input,
              clap_audio_port_info_t* info);
};
using clap_plugin_audio_ports_t = clap_plugin_audio_ports;

struct clap_host_audio_ports {
  // Lets the plug-in check a CLAP_AUDIO_PORTS_RESCAN_ bit before passing it to rescan.
  bool (*is_rescan_flag_supported)(const clap_host_t* host, uint32_t flag);
  void (*rescan)(const clap_host_t* host, uint32_t flags);
};
using clap_host_audio_ports_t = clap_host_audio_ports;

}  // extern "C"

static_assert(sizeof(clap_audio_port_info_t) == 288);
static_assert(offsetof(clap_audio_port_info_t, name) == 4);
static_assert(offsetof(clap_audio_port_info_t, flags) == 260);
static_assert(offsetof(clap_audio_port_info_t, channel_count) == 264);
// Four bytes of padding after channel_count put the pointer at an 8-byte boundary.
static_assert(offsetof(clap_audio_port_info_t, port_type) == 272);
static_assert(offsetof(clap_audio_port_info_t, in_place_pair) == 280);
static_assert(sizeof(clap_plugin_audio_ports_t) == 16);
static_assert(offsetof(clap_plugin_audio_ports_t, get) == 8);
static_assert(sizeof(clap_host_audio_ports_t) == 16);
static_assert(offsetof(clap_host_audio_ports_t, rescan) == 8);
