#include "dsp/vector_path_choice.h"

#include <cpuid.h>

#include <cstdlib>
#include <cstring>

namespace tovik {

namespace {
constexpr const char* kNames[] = {"scalar", "sse2", "avx2", "avx512"};
}

const char* vectorPathName(VectorPath path) { return kNames[static_cast<int>(path)]; }

bool parseVectorPath(std::string_view name, VectorPath& path) {
  for (int i = 0; i < 4; ++i) {
    if (name == kNames[i]) {
      path = static_cast<VectorPath>(i);
      return true;
    }
  }
  return false;
}

// The fastest path measured per CPU family (bench/engine's BM_EngineStereoOnPath at High and
// at Standard; tools/engine_ratio.py). A family not listed gets the widest path it has,
// which was the fastest wherever it was measured; an entry is needed only where a narrower
// path wins.
struct MeasuredFamily {
  const char* vendor;  // the CPUID vendor string
  unsigned family;     // base plus extended family
  VectorPath fastest;
};
constexpr MeasuredFamily kMeasured[] = {
    // AMD EPYC, family 1Ah: AVX-512F ahead at High (medians 213 ns per stereo frame against
    // AVX2's 311, SSE2's 537) and at Standard (81 against 104 and 152).
    {"AuthenticAMD", 0x1a, VectorPath::kAvx512},
};

VectorPath defaultVectorPath() {
  const VectorPath widest = supportedVectorPath();
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return widest;
  char vendor[13] = {};
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return widest;
  const unsigned base = (eax >> 8) & 0xf;
  const unsigned family = base == 0xf ? base + ((eax >> 20) & 0xff) : base;
  for (const MeasuredFamily& m : kMeasured) {
    if (std::strcmp(vendor, m.vendor) == 0 && family == m.family) {
      return static_cast<int>(m.fastest) < static_cast<int>(widest) ? m.fastest : widest;
    }
  }
  return widest;
}

VectorPath chosenVectorPath() {
  VectorPath wanted = defaultVectorPath();
  if (const char* value = std::getenv("TOVIK_VECTOR_PATH")) parseVectorPath(value, wanted);
  const VectorPath supported = supportedVectorPath();
  return static_cast<int>(wanted) < static_cast<int>(supported) ? wanted : supported;
}

}  // namespace tovik
