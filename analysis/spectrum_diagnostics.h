#pragma once

#include <atomic>
#include <cstdint>

namespace tovik {

// The 88-byte block a cooperating host copies out: eleven little-endian 64-bit fields.
// This plain form is what crosses the extension boundary.
struct SpectrumDiagnosticsSnapshot {
  std::uint64_t spectrumEnabled;
  std::uint64_t differenceView;
  std::uint64_t viewDrawCount;
  std::uint64_t spectraComputed;
  std::int64_t analysisNanoseconds;
  std::int64_t viewDrawNanoseconds;
  std::int64_t backgroundBuildNanoseconds;
  std::uint64_t backgroundLayerPixels;
  std::uint64_t backgroundLayerBytes;
  std::uint64_t backgroundLayerCached;
  std::uint64_t analysisMemoryBytes;
};
static_assert(sizeof(SpectrumDiagnosticsSnapshot) == 88);

// The instance's live block. Written on the main thread only; every field is a relaxed
// atomic so a host may copy it from any thread without a data race (each field is
// consistent by itself, not across fields).
struct SpectrumDiagnostics {
  std::atomic<std::uint64_t> spectrumEnabled{0};
  std::atomic<std::uint64_t> differenceView{0};
  std::atomic<std::uint64_t> viewDrawCount{0};
  std::atomic<std::uint64_t> spectraComputed{0};
  std::atomic<std::int64_t> analysisNanoseconds{0};
  std::atomic<std::int64_t> viewDrawNanoseconds{0};
  std::atomic<std::int64_t> backgroundBuildNanoseconds{0};
  std::atomic<std::uint64_t> backgroundLayerPixels{0};
  std::atomic<std::uint64_t> backgroundLayerBytes{0};
  std::atomic<std::uint64_t> backgroundLayerCached{0};
  std::atomic<std::uint64_t> analysisMemoryBytes{0};
};
static_assert(sizeof(SpectrumDiagnostics) == 88);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// Main-thread writer shorthand.
template <class T, class V>
inline void setRelaxed(std::atomic<T>& field, V value) {
  field.store(static_cast<T>(value), std::memory_order_relaxed);
}

// Copies all eleven fields with relaxed loads.
void copyDiagnostics(const SpectrumDiagnostics& from, SpectrumDiagnosticsSnapshot* out);

}  // namespace tovik
