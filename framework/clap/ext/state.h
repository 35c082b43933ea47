/*
 * Declares the state extension: the plug-in writes its state to a host stream in save and reads it
 * back in load.
 */
#pragma once
// CLAP ABI: "clap.state".

#include "framework/clap/host.h"
#include "framework/clap/plugin.h"
#include "framework/clap/stream.h"

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

extern "C" {

struct clap_plugin_state {
  bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
  bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
};
using clap_plugin_state_t = clap_plugin_state;

struct clap_host_state {
  // The plug-in calls this when its state changed outside the host's view.
  void (*mark_dirty)(const clap_host_t* host);
};
using clap_host_state_t = clap_host_state;

}  // extern "C"

static_assert(sizeof(clap_plugin_state_t) == 16);
static_assert(offsetof(clap_plugin_state_t, load) == 8);
static_assert(sizeof(clap_host_state_t) == 8);
