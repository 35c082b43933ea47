/*
 * Declares the tail extension: the plug-in reports how long its output goes on after input stops.
 */
#pragma once
// CLAP ABI: "clap.tail".

#include "framework/clap/host.h"
#include "framework/clap/plugin.h"

inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";

extern "C" {

struct clap_plugin_tail {
  uint32_t (*get)(const clap_plugin_t* plugin);  // INT32_MAX or more = endless
};
using clap_plugin_tail_t = clap_plugin_tail;

struct clap_host_tail {
  // Tells the host to call get again.
  void (*changed)(const clap_host_t* host);
};
using clap_host_tail_t = clap_host_tail;

}  // extern "C"

static_assert(sizeof(clap_plugin_tail_t) == 8);
static_assert(sizeof(clap_host_tail_t) == 8);
