/*
 * Declares the latency extension: the plug-in reports its latency through get, and calls the
 * host's changed when that value moves.
 */
#pragma once
// CLAP ABI: "clap.latency".

#include "framework/clap/host.h"
#include "framework/clap/plugin.h"

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

extern "C" {

struct clap_plugin_latency {
  uint32_t (*get)(const clap_plugin_t* plugin);
};
using clap_plugin_latency_t = clap_plugin_latency;

struct clap_host_latency {
  void (*changed)(const clap_host_t* host);
};
using clap_host_latency_t = clap_host_latency;

}  // extern "C"

static_assert(sizeof(clap_plugin_latency_t) == 8);
static_assert(sizeof(clap_host_latency_t) == 8);
