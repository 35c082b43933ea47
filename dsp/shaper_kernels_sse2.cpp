/*
 * Provides the scalar and two-lane kernel tables, finds the widest path this CPU runs, and hands
 * out the narrower of the wanted and supported paths.
 */
#include "dsp/shaper_kernels_impl.h"

namespace tovik {

const ShaperKernels& scalarShaperKernels() { return kKernels<double>; }
const ShaperKernels& sse2ShaperKernels() { return kKernels<v2d>; }

VectorPath supportedVectorPath() {
  __builtin_cpu_init();
  // These also require the operating system to save the wider registers.
  const bool fma = __builtin_cpu_supports("fma");
  if (__builtin_cpu_supports("avx512f") && fma) return VectorPath::kAvx512;
  if (__builtin_cpu_supports("avx2") && fma) return VectorPath::kAvx2;
  return VectorPath::kSse2;
}

const ShaperKernels& shaperKernels(VectorPath wanted) {
  const VectorPath supported = supportedVectorPath();
  // Takes the lower enum value, so kAvx512 (3) wanted on a CPU reporting kAvx2 (2) gives kAvx2.
  const VectorPath path = static_cast<int>(wanted) < static_cast<int>(supported) ? wanted : supported;
  switch (path) {
    case VectorPath::kAvx512: return avx512ShaperKernels();
    case VectorPath::kAvx2: return avx2ShaperKernels();
    case VectorPath::kSse2: return sse2ShaperKernels();
    // Reached by kScalar and any value outside the enum.
    default: return scalarShaperKernels();
  }
}

}  // namespace tovik
