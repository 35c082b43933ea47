/*
 * Declares the render extension: the host can switch the plug-in between realtime and offline
 * rendering through set.
 */
#pragma once
// CLAP ABI: "clap.render".

#include "framework/clap/plugin.h"

inline constexpr char CLAP_EXT_RENDER[] = "clap.render";

using clap_plugin_render_mode = int32_t;
enum : clap_plugin_render_mode {
  CLAP_RENDER_REALTIME = 0,
  CLAP_RENDER_OFFLINE = 1,
};

extern "C" {

struct clap_plugin_render {
  // True tells the host the plug-in cannot run offline.
  bool (*has_hard_realtime_requirement)(const clap_plugin_t* plugin);
  bool (*set)(const clap_plugin_t* plugin, clap_plugin_render_mode mode);
};
using clap_plugin_render_t = clap_plugin_render;

}  // extern "C"

static_assert(sizeof(clap_plugin_render_t) == 16);
static_assert(offsetof(clap_plugin_render_t, set) == 8);
