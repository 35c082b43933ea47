#pragma once
// Fixed-capacity single-producer / single-consumer queue. Never blocks, never allocates:
// an entry that finds the queue full is dropped and push reports false.

#include <array>
#include <atomic>
#include <cstddef>

namespace tovik {

template <class T, std::size_t Capacity>
class SpscQueue {
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0,
                "capacity must be a power of two");

 public:
  static constexpr std::size_t kCapacity = Capacity;

  // Producer side.
  bool push(const T& item) {
    const std::size_t write = write_.load(std::memory_order_relaxed);
    const std::size_t read = read_.load(std::memory_order_acquire);
    if (write - read >= Capacity) return false;
    items_[write & (Capacity - 1)] = item;
    write_.store(write + 1, std::memory_order_release);
    return true;
  }

  // Consumer side.
  bool pop(T& item) {
    const std::size_t read = read_.load(std::memory_order_relaxed);
    const std::size_t write = write_.load(std::memory_order_acquire);
    if (read == write) return false;
    item = items_[read & (Capacity - 1)];
    read_.store(read + 1, std::memory_order_release);
    return true;
  }

 private:
  // The indices sit on their own cache lines so producer and consumer do not share one.
  alignas(64) std::atomic<std::size_t> write_{0};
  alignas(64) std::atomic<std::size_t> read_{0};
  alignas(64) std::array<T, Capacity> items_{};
};

}  // namespace tovik
