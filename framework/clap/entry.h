/*
 * Declares the record a CLAP plug-in library exports and the factory reached through it. The host
 * calls init with the library path, asks get_factory for CLAP_PLUGIN_FACTORY_ID, and uses the
 * factory to enumerate descriptors by index and create plug-ins by id. The static_asserts pin the
 * 64-bit layout.
 */
#pragma once
// CLAP ABI: the exported entry record and the plug-in factory.

#include "framework/clap/host.h"
#include "framework/clap/plugin.h"
#include "framework/clap/version.h"

extern "C" {

struct clap_plugin_entry {
  clap_version_t clap_version;
  bool (*init)(const char* plugin_path);
  void (*deinit)(void);
  // Returns null for a factory id the library does not offer.
  const void* (*get_factory)(const char* factory_id);
};
using clap_plugin_entry_t = clap_plugin_entry;

struct clap_plugin_factory {
  uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
  const clap_plugin_descriptor_t* (*get_plugin_descriptor)(const clap_plugin_factory* factory,
                                                           uint32_t index);
  const clap_plugin_t* (*create_plugin)(const clap_plugin_factory* factory, const clap_host_t* host,
                                        const char* plugin_id);
};
using clap_plugin_factory_t = clap_plugin_factory;

}  // extern "C"

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

// init at offset 16 shows clap_version_t taking 16 bytes; the three function pointers follow at
// 8-byte steps.
static_assert(sizeof(clap_plugin_entry_t) == 40);
static_assert(offsetof(clap_plugin_entry_t, init) == 16);
static_assert(offsetof(clap_plugin_entry_t, deinit) == 24);
static_assert(offsetof(clap_plugin_entry_t, get_factory) == 32);

static_assert(sizeof(clap_plugin_factory_t) == 24);
static_assert(offsetof(clap_plugin_factory_t, get_plugin_descriptor) == 8);
static_assert(offsetof(clap_plugin_factory_t, create_plugin) == 16);
