#include "host/cli/editor_scale.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "host/cli/args.h"

namespace tovik::cli {
namespace {

// The editor's logical size; the plug-in's own sizes are multiples of it.
constexpr double kLogicalWidth = 1400.0;
constexpr double kLogicalHeight = 700.0;

std::string shown(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> sizeForScale(double scale, double screenScale) {
    return {static_cast<std::uint32_t>(std::lround(kLogicalWidth * scale * screenScale)),
            static_cast<std::uint32_t>(std::lround(kLogicalHeight * scale * screenScale))};
}

void requireScaleTaken(double scale, double screenScale, std::pair<std::uint32_t, std::uint32_t> adjusted) {
    const auto [width, height] = sizeForScale(scale, screenScale);
    // A pixel either way is the plug-in's rounding, not a different scale.
    const auto off = [](std::uint32_t a, std::uint32_t b) { return std::abs(std::int64_t(a) - std::int64_t(b)) > 1; };
    if (!off(adjusted.first, width) && !off(adjusted.second, height)) return;
    const double nearest = std::round(adjusted.first / (kLogicalWidth * screenScale) * 100.0) / 100.0;
    throw UsageError("--scale " + shown(scale) + " is outside the editor's sizes (the nearest it takes is --scale " +
                     shown(nearest) + ", " + std::to_string(adjusted.first) + " x " + std::to_string(adjusted.second) +
                     " pixels)");
}

void requireScreenScaleTaken(double screenScale, bool taken) {
    if (!taken) throw UsageError("the plug-in's editor does not take --screen-scale " + shown(screenScale));
}

}  // namespace tovik::cli
