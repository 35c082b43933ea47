// The diagnostics block as a host reads it from the real Tovik.clap, and as `tovik info`
// prints it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/cli/info.h"
#include "host/lib/plugin_instance.h"
#include "host/lib/spectrum_diagnostics.h"

namespace tovik::host {
namespace {

// The expected memory figure is a fixed value read back from the real plug-in; every counter and
// flag must be zero before anything has run.
TEST(HostDiagnostics, FreshInstanceShowsOnlyTheAnalysisMemory) {
    PluginModule module(TOVIK_PLUGIN_PATH);
    PluginInstance plugin(module);
    ASSERT_TRUE(plugin.init());
    const auto d = readSpectrumDiagnostics(plugin);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->analysisMemoryBytes, 1720656u);
    EXPECT_EQ(d->spectrumEnabled, 0u);
    EXPECT_EQ(d->spectraComputed, 0u);
    EXPECT_EQ(d->analysisNanoseconds, 0);
    EXPECT_EQ(d->backgroundLayerCached, 0u);
}

TEST(HostDiagnostics, InfoPrintsTheBlock) {
    PluginModule module(TOVIK_PLUGIN_PATH);
    std::ostringstream out;
    cli::printInfo(module, out);
    const std::string text = out.str();
    const auto section = text.find("spectrum diagnostics:\n");
    ASSERT_NE(section, std::string::npos) << text;
    const std::string block = text.substr(section);
    // Each of these fields must be present in the printed block with the value 0.
    for (const char* zero : {"spectrumEnabled", "differenceView", "viewDrawCount", "spectraComputed",
                             "analysisNanoseconds", "viewDrawNanoseconds", "backgroundBuildNanoseconds",
                             "backgroundLayerPixels", "backgroundLayerBytes", "backgroundLayerCached"}) {
        const auto at = block.find(zero);
        ASSERT_NE(at, std::string::npos) << zero;
        // Skips the padding spaces after the name and requires exactly "0" then the newline, so a
        // value such as "01" or "0.5" fails.
        EXPECT_EQ(block.substr(block.find_first_not_of(' ', at + std::string(zero).size()), 2), "0\n") << zero;
    }
    // The exact column spacing is part of the checked output.
    EXPECT_NE(block.find("analysisMemoryBytes          1720656\n"), std::string::npos) << block;
}

}  // namespace
}  // namespace tovik::host
