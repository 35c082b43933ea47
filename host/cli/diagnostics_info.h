// The spectrum diagnostics section of `tovik info`.
#pragma once

#include <ostream>

#include "analysis/spectrum_diagnostics.h"

namespace tovik::cli {

// One line per field, in block order.
void printSpectrumDiagnostics(const SpectrumDiagnosticsSnapshot& d, std::ostream& out);

}  // namespace tovik::cli
