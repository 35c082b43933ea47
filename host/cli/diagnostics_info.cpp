/*
 * Prints each spectrum diagnostics field as an indented, left-aligned name followed by its value,
 * in a fixed order under one heading.
 */
#include "host/cli/diagnostics_info.h"

#include <cstdio>
#include <type_traits>

namespace tovik::cli {

void printSpectrumDiagnostics(const SpectrumDiagnosticsSnapshot& d, std::ostream& out) {
    // Generic lambda: the type of each value picks %lld for signed types and %llu for unsigned
    // ones, so every value is widened without a change of sign; a bool is unsigned and prints as 0
    // or 1.
    const auto line = [&out](const char* name, auto value) {
        char buf[96];
        if constexpr (std::is_signed_v<decltype(value)>) {
            std::snprintf(buf, sizeof(buf), "  %-28s %lld\n", name, static_cast<long long>(value));
        } else {
            std::snprintf(buf, sizeof(buf), "  %-28s %llu\n", name, static_cast<unsigned long long>(value));
        }
        out << buf;
    };
    out << "\nspectrum diagnostics:\n";
    line("spectrumEnabled", d.spectrumEnabled);
    line("differenceView", d.differenceView);
    line("viewDrawCount", d.viewDrawCount);
    line("spectraComputed", d.spectraComputed);
    line("analysisNanoseconds", d.analysisNanoseconds);
    line("viewDrawNanoseconds", d.viewDrawNanoseconds);
    line("backgroundBuildNanoseconds", d.backgroundBuildNanoseconds);
    line("backgroundLayerPixels", d.backgroundLayerPixels);
    line("backgroundLayerBytes", d.backgroundLayerBytes);
    line("backgroundLayerCached", d.backgroundLayerCached);
    line("analysisMemoryBytes", d.analysisMemoryBytes);
}

}  // namespace tovik::cli
