#pragma once

#include "analysis/spectrum_diagnostics.h"

namespace tovik {

inline constexpr char kSpectrumDiagnosticsExtensionId[] =
    "org.Velmora.Tovik.spectrum-diagnostics/1";

// The record the plug-in returns for the id: two pointers, standard 64-bit layout.
// A host calls getDiagnostics(context, out) whenever it wants a snapshot.
struct SpectrumDiagnosticsExtension {
  void* context;
  void (*getDiagnostics)(void* context, SpectrumDiagnosticsSnapshot* out);
};
static_assert(sizeof(SpectrumDiagnosticsExtension) == 16);

// The extension record if `id` equals the extension id byte for byte, else null.
const void* matchDiagnosticsExtension(const char* id, const SpectrumDiagnosticsExtension& ext);

}  // namespace tovik
