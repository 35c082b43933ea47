/*
 * Declares the audio-ports-config extension: the plug-in lists whole port layouts by index, the
 * host picks one by id through select, and the host's rescan tells it the list itself changed.
 * Each config states port counts and the main input and output channel count and type.
 */
#pragma once
// CLAP ABI: "clap.audio-ports-config".

#include "framework/clap/host.h"
#include "framework/clap/plugin.h"

inline constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

extern "C" {

// The main_input and main_output fields count only when their has_ flag is true.
struct clap_audio_ports_config {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t input_port_count;
  uint32_t output_port_count;
  // Each bool is followed by three padding bytes, so the next field lands at 272 or 292 as
  // asserted.
  bool has_main_input;
  uint32_t main_input_channel_count;
  const char* main_input_port_type;
  bool has_main_output;
  uint32_t main_output_channel_count;
  const char* main_output_port_type;
};
using clap_audio_ports_config_t = clap_audio_ports_config;

struct clap_plugin_audio_ports_config {
  uint32_t (*count)(const clap_plugin_t* plugin);
  bool (*get)(const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
  bool (*select)(const clap_plugin_t* plugin, clap_id config_id);  // main thread, inactive
};
using clap_plugin_audio_ports_config_t = clap_plugin_audio_ports_config;

struct clap_host_audio_ports_config {
  // Takes no flags; the host re-reads the whole config list.
  void (*rescan)(const clap_host_t* host);
};
using clap_host_audio_ports_config_t = clap_host_audio_ports_config;

}  // extern "C"

static_assert(sizeof(clap_audio_ports_config_t) == 304);
static_assert(offsetof(clap_audio_ports_config_t, name) == 4);
static_assert(offsetof(clap_audio_ports_config_t, input_port_count) == 260);
static_assert(offsetof(clap_audio_ports_config_t, output_port_count) == 264);
static_assert(offsetof(clap_audio_ports_config_t, has_main_input) == 268);
static_assert(offsetof(clap_audio_ports_config_t, main_input_channel_count) == 272);
static_assert(offsetof(clap_audio_ports_config_t, main_input_port_type) == 280);
static_assert(offsetof(clap_audio_ports_config_t, has_main_output) == 288);
static_assert(offsetof(clap_audio_ports_config_t, main_output_channel_count) == 292);
static_assert(offsetof(clap_audio_ports_config_t, main_output_port_type) == 296);
static_assert(sizeof(clap_plugin_audio_ports_config_t) == 24);
static_assert(offsetof(clap_plugin_audio_ports_config_t, get) == 8);
static_assert(offsetof(clap_plugin_audio_ports_config_t, select) == 16);
static_assert(sizeof(clap_host_audio_ports_config_t) == 8);
