#pragma once
// The screen scale X desktops publish: Xft.dpi / 96 from the root window's resource string.

namespace tovik::gui {

// 0 when the resources hold no usable Xft.dpi.
float ScreenScaleFromResources(const char* resources);

}  // namespace tovik::gui
