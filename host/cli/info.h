// `tovik info`: what a host sees of a plug-in.
#pragma once

#include <ostream>

#include "host/lib/plugin_module.h"

namespace tovik::cli {

// Extension ids that `info` probes for, plug-in side.
const std::vector<const char*>& probedExtensionIds();

void printInfo(const host::PluginModule& module, std::ostream& out);

}  // namespace tovik::cli
