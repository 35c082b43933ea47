#pragma once

namespace tovik::vst3 {

// The module's one factory, as GetPluginFactory hands it out.
void* pluginFactory();

}  // namespace tovik::vst3
