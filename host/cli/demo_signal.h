// A short musical test signal made in code: bass, chords and drum-like hits.
#pragma once

#include "host/cli/audio_file.h"

namespace tovik::cli {

// Stereo, 0.1 s of silence then four bars at 128 beats per minute (7.5 s),
// peak at -6 dBFS.
// Deterministic: the same samples on every run and machine.
AudioData synthesizeDemoSignal(int sampleRate = 48000);

}  // namespace tovik::cli
