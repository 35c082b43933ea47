/*
 * Declares the track-info extension, under both its final id and its draft id, so the plug-in can
 * query either. The host fills a clap_track_info on get; flags say which fields hold data and what
 * kind of track holds the plug-in. The plug-in's changed callback tells it to ask again.
 */
#pragma once
// CLAP ABI: "clap.track-info/1" and its draft id.

#include "framework/clap/host.h"
#include "framework/clap/plugin.h"

inline constexpr char CLAP_EXT_TRACK_INFO[] = "clap.track-info/1";
inline constexpr char CLAP_EXT_TRACK_INFO_COMPAT[] = "clap.track-info.draft/1";

// The HAS_ bits mark valid fields; the IS_FOR_ bits describe the track.
inline constexpr uint64_t CLAP_TRACK_INFO_HAS_TRACK_NAME = 1u << 0;
inline constexpr uint64_t CLAP_TRACK_INFO_HAS_TRACK_COLOR = 1u << 1;
inline constexpr uint64_t CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL = 1u << 2;
inline constexpr uint64_t CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK = 1u << 3;
inline constexpr uint64_t CLAP_TRACK_INFO_IS_FOR_BUS = 1u << 4;
inline constexpr uint64_t CLAP_TRACK_INFO_IS_FOR_MASTER = 1u << 5;

extern "C" {

// One byte per component, alpha first.
struct clap_color {
  uint8_t alpha;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};
using clap_color_t = clap_color;

struct clap_track_info {
  uint64_t flags;
  char name[CLAP_NAME_SIZE];
  clap_color_t color;
  int32_t audio_channel_count;
  const char* audio_port_type;
};
using clap_track_info_t = clap_track_info;

struct clap_plugin_track_info {
  void (*changed)(const clap_plugin_t* plugin);
};
using clap_plugin_track_info_t = clap_plugin_track_info;

struct clap_host_track_info {
  // Returns false when the host has no information to give.
  bool (*get)(const clap_host_t* host, clap_track_info_t* info);
};
using clap_host_track_info_t = clap_host_track_info;

}  // extern "C"

static_assert(sizeof(clap_color_t) == 4);
// color at 264 follows the 256-byte name; the pointer sits at 272 after the 4-byte channel count.
static_assert(sizeof(clap_track_info_t) == 280);
static_assert(offsetof(clap_track_info_t, name) == 8);
static_assert(offsetof(clap_track_info_t, color) == 264);
static_assert(offsetof(clap_track_info_t, audio_channel_count) == 268);
static_assert(offsetof(clap_track_info_t, audio_port_type) == 272);
static_assert(sizeof(clap_plugin_track_info_t) == 8);
static_assert(sizeof(clap_host_track_info_t) == 8);
