// The plug-in's spectrum diagnostics block, read through its custom extension.
#pragma once

#include <optional>

#include "analysis/diagnostics_extension.h"
#include "host/lib/plugin_instance.h"

namespace tovik::host {

// A snapshot of the 88-byte block, or nothing when the plug-in does not offer the
// extension (or offers it without a copy function).
std::optional<SpectrumDiagnosticsSnapshot> readSpectrumDiagnostics(const PluginInstance& plugin);

}  // namespace tovik::host
