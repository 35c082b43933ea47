// The linked Tovik in our host library's host, with its editor in our top-level X11 window.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fake_host.h"
#include "host/lib/editor_window.h"
#include "host/lib/plugin_instance.h"
#include "plugin/tovik.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace tovik::test {

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(clap_entry.init("")); }
  void TearDown() override {
    window.reset();
    plugin.reset();
    clap_entry.deinit();
  }

  host::PluginInstance& make(host::HostConfig config = {}) {
    plugin = std::make_unique<host::PluginInstance>(*linkedFactory(), "org.Velmora.Tovik", config);
    EXPECT_TRUE(plugin->init());
    return *plugin;
  }
  host::EditorWindow& open(host::EditorWindowOptions options = {}) {
    window = std::make_unique<host::EditorWindow>(*plugin, options);
    return *window;
  }

  Tovik& tovik() const {
    return *static_cast<Tovik*>(static_cast<PluginBinding*>(plugin->clap()->plugin_data));
  }
  const clap_plugin_gui_t& gui() const {
    return *plugin->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
  }
  std::pair<std::uint32_t, std::uint32_t> size() const {
    std::uint32_t w = 0, h = 0;
    EXPECT_TRUE(gui().get_size(plugin->clap(), &w, &h));
    return {w, h};
  }
  // The idle tick once, as the host's timer would fire it, at full pace or resting (an
  // instance that is not activated rests after its first tick).
  void idleTick() const {
    const auto* timers = plugin->extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    for (const auto& t : plugin->host().timers())
      if (t.periodMs == IdleTimer::kPeriodMs || t.periodMs == IdleTimer::kRestPeriodMs)
        timers->on_timer(plugin->clap(), t.id);
  }
  bool waitFor(const std::function<bool()>& condition, double seconds = 5.0) {
    return window->runUntil(condition, seconds);
  }

  std::unique_ptr<host::PluginInstance> plugin;
  std::unique_ptr<host::EditorWindow> window;
};

}  // namespace tovik::test
