/*
 * Looks up the plug-in's spectrum diagnostics extension and, when it offers a copy function, has
 * it fill a zero-initialised snapshot that is returned by value.
 */
#include "host/lib/spectrum_diagnostics.h"

namespace tovik::host {

std::optional<SpectrumDiagnosticsSnapshot> readSpectrumDiagnostics(const PluginInstance& plugin) {
    const auto* ext = plugin.extension<SpectrumDiagnosticsExtension>(kSpectrumDiagnosticsExtensionId);
    if (ext == nullptr || ext->getDiagnostics == nullptr) return std::nullopt;
    SpectrumDiagnosticsSnapshot snapshot{};
    ext->getDiagnostics(ext->context, &snapshot);
    return snapshot;
}

}  // namespace tovik::host
