/*
 * Declares the timer extension. The plug-in registers a period in milliseconds and receives an id;
 * the host then calls on_timer with that id until the timer is unregistered.
 */
#pragma once
// CLAP ABI: "clap.timer-support". On Linux the host's timer drives periodic main-thread work.

#include "framework/clap/host.h"
#include "framework/clap/plugin.h"

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

extern "C" {

struct clap_plugin_timer_support {
  void (*on_timer)(const clap_plugin_t* plugin, clap_id timer_id);
};
using clap_plugin_timer_support_t = clap_plugin_timer_support;

struct clap_host_timer_support {
  // On success timer_id is written; it is the id on_timer later passes back.
  bool (*register_timer)(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
  bool (*unregister_timer)(const clap_host_t* host, clap_id timer_id);
};
using clap_host_timer_support_t = clap_host_timer_support;

}  // extern "C"

static_assert(sizeof(clap_plugin_timer_support_t) == 8);
static_assert(sizeof(clap_host_timer_support_t) == 16);
static_assert(offsetof(clap_host_timer_support_t, unregister_timer) == 8);
