#pragma once
// The longest block the LV2 host will run, from its options when it gives them.

#include <cstdint>

#include <lv2/core/lv2.h>

namespace tovik::lv2 {

// Without a length from the host, runs of any length are cut into pieces of this many frames.
inline constexpr std::uint32_t kDefaultMaxBlock = 4096;

// bufsz:maxBlockLength, else bufsz:nominalBlockLength, else kDefaultMaxBlock.
std::uint32_t maxBlockLength(const LV2_Feature* const* features);

}  // namespace tovik::lv2
