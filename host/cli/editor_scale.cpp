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
    // A pixel either way on one side is the plug-in's rounding of its aspect; both sides moved the
    // same way is its clamp to the smallest or largest size, another scale (0.649 is not 0.65).
    const std::int64_t dw = std::int64_t(adjusted.first) - width, dh = std::int64_t(adjusted.second) - height;
    const bool clamped = dw != 0 && dh != 0 && (dw > 0) == (dh > 0);
    if (std::abs(dw) <= 1 && std::abs(dh) <= 1 && !clamped) return;
    const double nearest = std::round(adjusted.first / (kLogicalWidth * screenScale) * 100.0) / 100.0;
    throw UsageError("--scale " + shown(scale) + " is outside the editor's sizes (the nearest it takes is --scale " +
                     shown(nearest) + ", " + std::to_string(adjusted.first) + " x " + std::to_string(adjusted.second) +
                     " pixels)");
}

void requireScreenScaleTaken(double screenScale, bool taken) {
    if (!taken) throw UsageError("the plug-in's editor does not take --screen-scale " + shown(screenScale));
}

}  // namespace tovik::cli
