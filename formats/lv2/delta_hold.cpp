/*
 * Sets the DELTA hold flag in the plug-in's frame, reading plugin_data as Tovik.
 */
#include "formats/lv2/delta_hold.h"

#include "plugin/tovik.h"

namespace tovik::lv2 {

void setDeltaHeld(const clap_plugin_t* plugin, bool held) {
  auto* binding = static_cast<PluginBinding*>(plugin->plugin_data);
  static_cast<Tovik*>(binding)->frame().deltaHeld.store(held, std::memory_order_relaxed);
}

}  // namespace tovik::lv2
