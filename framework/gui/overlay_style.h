#pragma once
// Look of what the graphics context draws over the controls: the tooltip and the entry field.

#include "framework/gui/text.h"

namespace tovik::gui {

inline constexpr float kTooltipPadX = 7.f;
inline constexpr float kTooltipPadY = 4.f;
inline constexpr IColor kTooltipBack{235, 22, 20, 17};
inline constexpr IColor kTooltipFrame{255, 92, 84, 67};
inline constexpr IColor kTooltipText{255, 237, 226, 207};
inline constexpr IColor kEntrySelection{255, 168, 204, 246};
inline constexpr IColor kEntryFrame{255, 92, 84, 67};

inline IText TooltipStyle() { return IText(14.f, kTooltipText, "TovikFont", EAlign::Near); }

}  // namespace tovik::gui
