#pragma once
// Recovery from non-finite input. The low band and the DC blocker feed back, so one NaN or
// infinity in a channel's state would stay there until the host resets us. After each block
// a channel whose state holds one starts again from silence, like after a reset.

#include "dsp/saturator_engine.h"

namespace tovik {

// True when every signal word of the channel (filter states, delay lines, both shapers'
// histories, the High path's recorded feeds) is finite.
bool channelStateFinite(const ChannelState& ch);

// Zeros the channel's signal state. Kernels and circular positions stay as they are: with
// every history zero a position only says where the next sample goes, so the output is bit
// for bit that of a freshly reset channel, and stereo channels stay in step.
void clearChannelSignal(ChannelState& ch);

// For the first `channelCount` channels: clears those whose state is not finite. Returns one
// bit per cleared channel (bit c for channel c). No allocation, no lock.
unsigned healChannels(SaturatorEngine& engine, int channelCount);

}  // namespace tovik
