/*
 * Sizes an editor in three steps: adjust_size turns the request into an acceptable size, set_size
 * applies it, and get_size reports the final size.
 */
#include "host/lib/editor_size.h"

namespace tovik::host {

EditorSize negotiateEditorSize(const clap_plugin_gui_t& gui, const clap_plugin_t* plugin,
                               std::uint32_t width, std::uint32_t height) {
    EditorSize size{width, height, 0, 0};
    if (gui.adjust_size) gui.adjust_size(plugin, &size.adjustedWidth, &size.adjustedHeight);
    gui.set_size(plugin, size.adjustedWidth, size.adjustedHeight);
    // Whatever get_size leaves unwritten keeps the adjusted size.
    size.width = size.adjustedWidth;
    size.height = size.adjustedHeight;
    gui.get_size(plugin, &size.width, &size.height);
    return size;
}

}  // namespace tovik::host
