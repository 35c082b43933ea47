#pragma once
// The editor as a VST3 view: the CLAP plug-in's GUI embedded in the host's window.

#include <memory>

#include "formats/vst3/instance.h"
#include "travesty/view.h"

namespace tovik::vst3 {

// Null when the plug-in has no editor.
v3_plugin_view** createEditorView(const std::shared_ptr<Instance>& instance);

}  // namespace tovik::vst3
