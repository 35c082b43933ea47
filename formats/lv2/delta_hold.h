#pragma once
// DELTA is no CLAP parameter: the editor holds it on the plug-in itself. The LV2 port does the
// same on the very plug-in the adapter created (it is Tovik, from the code linked in here).

#include "framework/clap/clap.h"

namespace tovik::lv2 {

// Audio thread: takes effect at the plug-in's next block.
void setDeltaHeld(const clap_plugin_t* plugin, bool held);

}  // namespace tovik::lv2
