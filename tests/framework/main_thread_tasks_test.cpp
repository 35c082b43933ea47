// Main-thread tasks: at once on the main thread, queued with a callback request elsewhere.
#include "framework/main_thread_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

namespace tovik {
namespace {

// Minimal host record: its thread check answers true only on the thread that built it, and it
// counts every request_callback.
struct Host {
  std::thread::id main = std::this_thread::get_id();
  std::atomic<int> callbacks{0};
  bool withThreadCheck = true;
  // Captureless lambdas convert to the plain function pointers the C record needs; the Host is
  // found again through host_data.
  clap_host_thread_check_t check{[](const clap_host_t* h) {
                                   return std::this_thread::get_id() ==
                                          static_cast<Host*>(h->host_data)->main;
                                 },
                                 nullptr};
  clap_host_t record{};
  Host() {
    record.host_data = this;
    // The thread-check extension is offered only while withThreadCheck is set, so a test can build
    // a proxy that has no way to tell the main thread.
    record.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
      auto* self = static_cast<Host*>(h->host_data);
      return self->withThreadCheck && std::string_view(id) == CLAP_EXT_THREAD_CHECK ? &self->check
                                                                                    : nullptr;
    };
    record.request_callback = [](const clap_host_t* h) {
      ++static_cast<Host*>(h->host_data)->callbacks;
    };
  }
};

void count(void* counter) { ++*static_cast<int*>(counter); }

TEST(MainThreadTasks, RunAtOnceOnTheMainThread) {
  Host host;
  HostProxy proxy(&host.record);
  proxy.fetchExtensions();
  MainThreadTasks tasks;
  int runs = 0;
  // On the main thread with a thread check, post runs the task inside the call and requests no
  // callback.
  EXPECT_TRUE(tasks.post(count, &runs, proxy));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(host.callbacks, 0);
}

TEST(MainThreadTasks, QueuedFromOtherThreadsAndWithoutThreadCheck) {
  // Both with and without a thread check, posts from four other threads all queue instead of
  // running.
  for (bool threadCheck : {true, false}) {
    Host host;
    host.withThreadCheck = threadCheck;
    HostProxy proxy(&host.record);
    proxy.fetchExtensions();
    MainThreadTasks tasks;
    int runs = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
      posters.emplace_back([&] {
        for (int i = 0; i < 10; ++i) tasks.post(count, &runs, proxy);
      });
    for (auto& t : posters) t.join();
    EXPECT_EQ(runs, 0);
    // One callback request per post: 4 threads times 10 posts give 40, none merged.
    EXPECT_EQ(host.callbacks, 40);
    tasks.runPending();
    EXPECT_EQ(runs, 40);
    // A second runPending finds the queue empty, so each task runs exactly once.
    tasks.runPending();
    EXPECT_EQ(runs, 40);
  }
}

TEST(MainThreadTasks, FullQueueRefusesInsteadOfGrowing) {
  Host host;
  // Without a thread check even the main thread is not recognised, so every post queues; that is
  // what lets this test fill the queue.
  host.withThreadCheck = false;
  HostProxy proxy(&host.record);
  proxy.fetchExtensions();
  MainThreadTasks tasks;
  int runs = 0;
  for (std::size_t i = 0; i < MainThreadTasks::kCapacity; ++i)
    ASSERT_TRUE(tasks.post(count, &runs, proxy));
  // The post past kCapacity returns false, and the tasks already queued are kept and still run.
  EXPECT_FALSE(tasks.post(count, &runs, proxy));
  tasks.runPending();
  EXPECT_EQ(runs, static_cast<int>(MainThreadTasks::kCapacity));
}

}  // namespace
}  // namespace tovik
