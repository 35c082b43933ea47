#pragma once
// The editor's X window inside the host's parent window: LV2 hosts want it as the UI's widget.

namespace tovik::lv2 {

// The newest child of `parent` on the default display, or 0 when there is none.
unsigned long editorWindowIn(unsigned long parent);

}  // namespace tovik::lv2
