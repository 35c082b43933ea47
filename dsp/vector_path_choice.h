#pragma once
// Which instruction set's kernels a new engine runs: TOVIK_VECTOR_PATH (scalar, sse2, avx2
// or avx512) if it is set, otherwise the fastest one measured on this kind of CPU. A path
// the CPU lacks falls back to the widest it has. Every path gives the same bits; the
// choice changes only the speed.
#include <string_view>

#include "dsp/shaper_kernels.h"

namespace tovik {

// Reads the environment at each call (an engine calls it once, when it is built).
VectorPath chosenVectorPath();
// The fastest path of this CPU without the variable.
VectorPath defaultVectorPath();
// "scalar", "sse2", "avx2", "avx512"; parseVectorPath returns false for other names.
const char* vectorPathName(VectorPath path);
bool parseVectorPath(std::string_view name, VectorPath& path);

}  // namespace tovik
