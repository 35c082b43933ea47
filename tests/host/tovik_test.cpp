// The host library and the tovik tool through the real Tovik.clap.
#include <gtest/gtest.h>

#include "host/lib/plugin_instance.h"

namespace tovik::host {
namespace {

TEST(Tovik, Loads) {
    PluginModule module(TOVIK_PLUGIN_PATH);
    PluginInstance plugin(module);
    EXPECT_TRUE(plugin.init());
}

}  // namespace
}  // namespace tovik::host
