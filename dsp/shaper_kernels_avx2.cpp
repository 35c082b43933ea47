// Compiled for AVX2; runs only after supportedVectorPath() has found it.
#include "dsp/shaper_kernels_impl.h"

namespace tovik {

const ShaperKernels& avx2ShaperKernels() { return kKernels<v4d>; }

}  // namespace tovik
