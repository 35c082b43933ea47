// Compiled for AVX-512F; runs only after supportedVectorPath() has found it.
#include "dsp/shaper_kernels_impl.h"

namespace tovik {

const ShaperKernels& avx512ShaperKernels() { return kKernels<v8d>; }

}  // namespace tovik
