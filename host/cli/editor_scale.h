// Asking the plug-in's editor for the scale the user gave, and refusing what it does not take:
// a plug-in that clamps the size would otherwise draw at another scale without a word.
#pragma once

#include <cstdint>
#include <utility>

namespace tovik::cli {

// The window size that `scale` (the editor's draw scale) asks for at `screenScale`.
std::pair<std::uint32_t, std::uint32_t> sizeForScale(double scale, double screenScale);

// Throws UsageError when the size the plug-in adjusted to is not the size asked for, naming the
// nearest scale it does take.
void requireScaleTaken(double scale, double screenScale, std::pair<std::uint32_t, std::uint32_t> adjusted);

// Throws UsageError when the plug-in refused the screen scale.
void requireScreenScaleTaken(double screenScale, bool taken);

}  // namespace tovik::cli
