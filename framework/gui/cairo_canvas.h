#pragma once
// The canvas that draws for real: Cairo on an image surface (premultiplied ARGB32), text with
// FreeType through cairo-ft. No window system: the platform window presents its pixels.
//
// Text: the style's size is the font's line height (ascender to descender), and a text is
// vertically centred on that line. Missing fonts fall back to Cairo's own sans face.
// Images drawn much smaller than they are (a 1254-pixel knob face at 60-200 device pixels)
// are resampled once per device size into a bounded cache and then copied.

#include <memory>

#include "framework/gui/canvas.h"

namespace tovik::gui {

std::unique_ptr<ICanvas> CreateCairoCanvas();

}  // namespace tovik::gui
