// `tovik info`: what a host sees of a plug-in.
#pragma once

#include <ostream>

#include "host/lib/plugin_module.h"

namespace tovik::cli {

// Extension ids that `info` probes for, plug-in side.
const std::vector<const char*>& probedExtensionIds();

// One line per plug-in of the module: name, version and id, then the file it came from.
void printPluginVersion(const host::PluginModule& module, std::ostream& out);

void printInfo(const host::PluginModule& module, std::ostream& out);

}  // namespace tovik::cli
