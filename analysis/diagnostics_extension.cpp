/*
 * Answers a host's extension query with the diagnostics record on an exact id match, else null.
 */
#include "analysis/diagnostics_extension.h"

#include <cstring>

namespace tovik {

const void* matchDiagnosticsExtension(const char* id, const SpectrumDiagnosticsExtension& ext) {
  if (id == nullptr || std::strcmp(id, kSpectrumDiagnosticsExtensionId) != 0) return nullptr;
  return &ext;
}

}  // namespace tovik
