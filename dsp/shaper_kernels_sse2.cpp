#include "dsp/shaper_kernels_impl.h"

namespace tovik {

const ShaperKernels& scalarShaperKernels() { return kKernels<v2d>; }

VectorPath supportedVectorPath() {
  __builtin_cpu_init();
  // These also require the operating system to save the wider registers.
  if (__builtin_cpu_supports("avx512f")) return VectorPath::kAvx512;
  if (__builtin_cpu_supports("avx2")) return VectorPath::kAvx2;
  return VectorPath::kScalar;
}

const ShaperKernels& shaperKernels(VectorPath wanted) {
  const VectorPath supported = supportedVectorPath();
  const VectorPath path = static_cast<int>(wanted) < static_cast<int>(supported) ? wanted : supported;
  switch (path) {
    case VectorPath::kAvx512: return avx512ShaperKernels();
    case VectorPath::kAvx2: return avx2ShaperKernels();
    default: return scalarShaperKernels();
  }
}

}  // namespace tovik
