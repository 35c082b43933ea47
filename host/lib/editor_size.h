// A host's side of resizing an editor, the same for every window system.
#pragma once

#include <cstdint>

#include "framework/clap/clap.h"

namespace tovik::host {

struct EditorSize {
    std::uint32_t adjustedWidth = 0;  // what adjust_size made of the request, passed to set_size
    std::uint32_t adjustedHeight = 0;
    std::uint32_t width = 0;  // what get_size reports afterwards: the window follows this
    std::uint32_t height = 0;
};

// adjust_size (when the plug-in has it), set_size of the answer, then get_size.
EditorSize negotiateEditorSize(const clap_plugin_gui_t& gui, const clap_plugin_t* plugin,
                               std::uint32_t width, std::uint32_t height);

}  // namespace tovik::host
