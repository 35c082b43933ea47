#pragma once
// The one plug-in descriptor: built by the entry's init, freed by its deinit.

#include "framework/clap/clap.h"

namespace tovik {

inline constexpr char kPluginId[] = "org.Velmora.Tovik";

// Null when the memory cannot be had.
clap_plugin_descriptor_t* makeDescriptor();
void freeDescriptor(const clap_plugin_descriptor_t* descriptor);

}  // namespace tovik
