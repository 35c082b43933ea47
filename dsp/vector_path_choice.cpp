#include "dsp/vector_path_choice.h"

#include <cstdlib>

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

VectorPath defaultVectorPath() { return supportedVectorPath(); }

VectorPath chosenVectorPath() {
  VectorPath wanted = defaultVectorPath();
  if (const char* value = std::getenv("TOVIK_VECTOR_PATH")) parseVectorPath(value, wanted);
  const VectorPath supported = supportedVectorPath();
  return static_cast<int>(wanted) < static_cast<int>(supported) ? wanted : supported;
}

}  // namespace tovik
