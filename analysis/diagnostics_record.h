#pragma once

#include <cstdint>

namespace tovik {

// One captured sample frame: the aligned dry input and the processed output of up to two
// channels, with the context it was made in. Index 0 is the left channel, 1 the right.
struct DiagnosticsRecord {
  double input[2];   // aligned dry input (24 frames late, as the engine's delay line hands it out)
  double output[2];  // processed output before the DELTA audition is subtracted
  double sampleRate;
  std::uint64_t sampleIndex;  // running frame count before this frame
  std::uint64_t generation;   // capture context generation of the block
  std::uint64_t controlWord;  // controlWord the producer read at block start
  std::int32_t channels;      // 1 or 2
};
static_assert(sizeof(DiagnosticsRecord) == 72);

}  // namespace tovik
