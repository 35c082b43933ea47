/*
 * Runs a task at once on the main thread, or else queues it under the mutex and asks the host for
 * a callback. runPending drains the queue in locked batches.
 */
#include "framework/main_thread_tasks.h"

namespace tovik {

bool MainThreadTasks::post(Fn fn, void* context, const HostProxy& host) {
  if (host.isMainThread()) {
    fn(context);
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A full queue refuses the task without asking the host for a callback.
    if (count_ == kCapacity) return false;
    tasks_[count_++] = Task{fn, context};
  }
  host.requestCallback();
  return true;
}

void MainThreadTasks::runPending() {
  for (;;) {
    std::array<Task, kCapacity> batch;
    std::size_t n = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      n = count_;
      for (std::size_t i = 0; i < n; ++i) batch[i] = tasks_[i];
      count_ = 0;
    }
    if (n == 0) return;
    // Run outside the lock: a task may post another one.
    for (std::size_t i = 0; i < n; ++i) batch[i].fn(batch[i].context);
  }
}

}  // namespace tovik
