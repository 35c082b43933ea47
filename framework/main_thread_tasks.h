#pragma once
// Work that must run on the host's main thread (request_flush, request_restart).
// Posted from the main thread it runs at once; from any other thread it is queued and the
// host is asked for a callback. The queue has fixed room, so posting never allocates.

#include <array>
#include <cstddef>
#include <mutex>

#include "framework/host_proxy.h"

namespace tovik {

class MainThreadTasks {
 public:
  using Fn = void (*)(void* context);
  static constexpr std::size_t kCapacity = 64;

  // Returns false when the task was neither run nor queued (queue full).
  bool post(Fn fn, void* context, const HostProxy& host);
  // on_main_thread: runs every queued task in order, including ones posted meanwhile.
  void runPending();

 private:
  struct Task {
    Fn fn = nullptr;
    void* context = nullptr;
  };
  std::mutex mutex_;
  std::array<Task, kCapacity> tasks_{};
  std::size_t count_ = 0;
};

}  // namespace tovik
