#pragma once
// Tovik's sizing rules with the host: the editor keeps its logical 1400 x 700 and only scales,
// between draw scales 0.65 and 1.5, times the screen scale.
//
// Every size we hand a host is one the editor can take exactly: the size at a draw scale of
// n / 700 (n logical rows, 455..1050). Such a size adjusts to itself, and set_size of it makes
// the window exactly that size, so host and editor never disagree by a pixel.

#include <cstdint>

#include "framework/editor_pixels.h"

namespace tovik {

inline constexpr int kEditorWidth = 1400;
inline constexpr int kEditorHeight = 700;
inline constexpr float kMinDrawScale = 0.65f;
inline constexpr float kMaxDrawScale = 1.5f;

struct EditorSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float drawScale = 1.f;
};

// gui adjust_size: the scale k is the smaller of w / (s x 1400) and h / (s x 700), clamped to
// [0.65, 1.5]; the answer is the exact editor size whose height is nearest k x s x 700 (halves
// upwards). A size the editor can take exactly is answered unchanged. A screen scale that is
// not a positive number counts as 1.
EditorSize adjustEditorSize(std::uint32_t width, std::uint32_t height, float screenScale);

}  // namespace tovik
