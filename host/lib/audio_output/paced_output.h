// No device: the source is run block by block at the pace of the steady clock and its sound
// is dropped, so a plug-in behaves as it would while playing.
#pragma once

#include <memory>

#include "host/lib/audio_output/audio_output.h"

namespace tovik::host {

inline constexpr std::uint32_t kPacedBlock = 256;

std::unique_ptr<AudioOutput> openPacedOutput(double sampleRate, std::uint32_t block = kPacedBlock);

}  // namespace tovik::host
