/*
 * Declares the plug-in descriptor and the plug-in record the host drives through function
 * pointers. Each call passes the record itself, so plugin_data carries the plug-in's own object.
 * The host calls init once, then activate with the sample rate and frame bounds, start_processing,
 * and process on the audio thread. It then unwinds through stop_processing and deactivate, and
 * calls destroy at the end. get_extension hands out the extension structs declared elsewhere by
 * their id strings.
 */
#pragma once
// CLAP ABI: plug-in descriptor and plug-in record.

#include "framework/clap/process.h"
#include "framework/clap/version.h"

extern "C" {

struct clap_host;

// Describes a plug-in before it exists; the factory hands these out by index.
struct clap_plugin_descriptor {
  clap_version_t clap_version;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version;
  const char* description;
  const char* const* features;  // null-terminated list
};
using clap_plugin_descriptor_t = clap_plugin_descriptor;

struct clap_plugin {
  const clap_plugin_descriptor_t* desc;
  // Left to the plug-in; the host only passes it back inside the record.
  void* plugin_data;
  bool (*init)(const clap_plugin* plugin);
  void (*destroy)(const clap_plugin* plugin);
  // max_frames_count is the bound BlockBuffers::allocate sizes its scratch for.
  bool (*activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                   uint32_t max_frames_count);
  void (*deactivate)(const clap_plugin* plugin);
  bool (*start_processing)(const clap_plugin* plugin);
  void (*stop_processing)(const clap_plugin* plugin);
  void (*reset)(const clap_plugin* plugin);
  // Runs on the audio thread once per block.
  clap_process_status (*process)(const clap_plugin* plugin, const clap_process_t* process);
  // Returns null for an extension id the plug-in does not offer.
  const void* (*get_extension)(const clap_plugin* plugin, const char* id);
  // Runs on the main thread after the plug-in asked the host through request_callback.
  void (*on_main_thread)(const clap_plugin* plugin);
};
using clap_plugin_t = clap_plugin;

}  // extern "C"

// Plug-in feature strings used by Tovik's descriptor (and a few a host may show).
inline constexpr char CLAP_PLUGIN_FEATURE_INSTRUMENT[] = "instrument";
inline constexpr char CLAP_PLUGIN_FEATURE_AUDIO_EFFECT[] = "audio-effect";
inline constexpr char CLAP_PLUGIN_FEATURE_NOTE_EFFECT[] = "note-effect";
inline constexpr char CLAP_PLUGIN_FEATURE_ANALYZER[] = "analyzer";
inline constexpr char CLAP_PLUGIN_FEATURE_DISTORTION[] = "distortion";
inline constexpr char CLAP_PLUGIN_FEATURE_MONO[] = "mono";
inline constexpr char CLAP_PLUGIN_FEATURE_STEREO[] = "stereo";

// 88 bytes is the 16-byte version plus nine pointers.
static_assert(sizeof(clap_plugin_descriptor_t) == 88);
static_assert(offsetof(clap_plugin_descriptor_t, id) == 16);
static_assert(offsetof(clap_plugin_descriptor_t, name) == 24);
static_assert(offsetof(clap_plugin_descriptor_t, vendor) == 32);
static_assert(offsetof(clap_plugin_descriptor_t, url) == 40);
static_assert(offsetof(clap_plugin_descriptor_t, manual_url) == 48);
static_assert(offsetof(clap_plugin_descriptor_t, support_url) == 56);
static_assert(offsetof(clap_plugin_descriptor_t, version) == 64);
static_assert(offsetof(clap_plugin_descriptor_t, description) == 72);
static_assert(offsetof(clap_plugin_descriptor_t, features) == 80);

// 96 bytes is twelve pointers, in declaration order.
static_assert(sizeof(clap_plugin_t) == 96);
static_assert(offsetof(clap_plugin_t, plugin_data) == 8);
static_assert(offsetof(clap_plugin_t, init) == 16);
static_assert(offsetof(clap_plugin_t, destroy) == 24);
static_assert(offsetof(clap_plugin_t, activate) == 32);
static_assert(offsetof(clap_plugin_t, deactivate) == 40);
static_assert(offsetof(clap_plugin_t, start_processing) == 48);
static_assert(offsetof(clap_plugin_t, stop_processing) == 56);
static_assert(offsetof(clap_plugin_t, reset) == 64);
static_assert(offsetof(clap_plugin_t, process) == 72);
static_assert(offsetof(clap_plugin_t, get_extension) == 80);
static_assert(offsetof(clap_plugin_t, on_main_thread) == 88);
