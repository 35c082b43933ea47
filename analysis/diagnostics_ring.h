#pragma once

#include <atomic>
#include <cstdint>

#include "analysis/diagnostics_record.h"

namespace tovik {

inline constexpr std::uint64_t kRingCapacity = 16384;
inline constexpr std::uint64_t kRingMask = kRingCapacity - 1;

// Single-producer (audio thread) / single-consumer (main thread) ring of diagnostics
// records. Indices run freely and are never reset; the slot of index i is i & kRingMask.
// Field order and cache-line placement are part of the memory budget.
struct alignas(64) DiagnosticsRing {
  DiagnosticsRecord records[kRingCapacity]{};

  alignas(64) std::atomic<std::uint64_t> writeIndex{0};  // producer: records published
  alignas(64) std::atomic<std::uint64_t> readIndex{0};   // consumer: records consumed
  std::atomic<std::uint64_t> controlWord{0};             // main thread: bit 0 = armed
  std::atomic<std::uint64_t> publishedSampleCount{0};    // producer: frames processed

  // Producer-private.
  std::uint64_t sampleCounter = 0;
  std::uint64_t generation = 1;
  std::uint64_t lastControlWord = 0;
  std::uint64_t localWriteIndex = 0;
  std::uint64_t readIndexSnapshot = 0;
  double lastSampleRate = 0.0;
  std::int32_t lastChannels = 0;
  bool lastCaptureActive = false;
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(sizeof(DiagnosticsRing) == 1179840);

// Every arming change gets a new word, even when bit 0 ends up unchanged:
// (old & ~1) + 2 + armed.
constexpr std::uint64_t nextControlWord(std::uint64_t old, bool armed) {
  return (old & ~std::uint64_t{1}) + 2 + (armed ? 1 : 0);
}

// Main thread, its only writer: no read-modify-write needed.
inline std::uint64_t rewriteControlWord(DiagnosticsRing& ring, bool armed) {
  const std::uint64_t next =
      nextControlWord(ring.controlWord.load(std::memory_order_acquire), armed);
  ring.controlWord.store(next, std::memory_order_relaxed);
  return next;
}

// Consumer side. Loads the published count before writeIndex, so the count never runs
// ahead of the records this drain can see.
struct DrainBounds {
  std::uint64_t seenCount;
  std::uint64_t writeIndex;
};
inline DrainBounds beginDrain(const DiagnosticsRing& ring) {
  DrainBounds bounds;
  bounds.seenCount = ring.publishedSampleCount.load(std::memory_order_acquire);
  bounds.writeIndex = ring.writeIndex.load(std::memory_order_acquire);
  return bounds;
}

// Consumes every record up to `end`: copies it out, frees the slot, then hands the copy
// with the controlWord loaded after it to accept(record, currentWord).
template <class Accept>
void drainUpTo(DiagnosticsRing& ring, std::uint64_t end, Accept&& accept) {
  std::uint64_t read = ring.readIndex.load(std::memory_order_relaxed);
  while (read != end) {
    const DiagnosticsRecord record = ring.records[read & kRingMask];
    ++read;
    ring.readIndex.store(read, std::memory_order_release);
    const std::uint64_t currentWord = ring.controlWord.load(std::memory_order_acquire);
    accept(record, currentWord);
  }
}

}  // namespace tovik
