#pragma once
// The monotonic clock every timing in the plug-in reads: analysis gating, draw and layer build
// figures, tooltip rests and double-clicks.

#include <chrono>
#include <cstdint>

namespace tovik {

inline std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
inline double steadySeconds() { return static_cast<double>(steadyNanoseconds()) / 1e9; }

}  // namespace tovik
