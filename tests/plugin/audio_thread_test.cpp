// The audio thread neither allocates nor locks: thread_watch counts new, delete and
// pthread_mutex_lock on the watched thread alone.
#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

#include "framework/plugin_binding.h"
#include "plugin_test.h"
#include "thread_watch.h"

namespace tovik::test {
namespace {

using AudioThreadTest = PluginTest;

// An output list that keeps nothing, so the host side does not allocate either.
struct CountingOutput {
  int pushed = 0;
  clap_output_events_t list{this, [](const clap_output_events_t* l, const clap_event_header_t*) {
                              ++static_cast<CountingOutput*>(l->ctx)->pushed;
                              return true;
                            }};
};

TEST_F(AudioThreadTest, ProcessFlushAndResetNeitherAllocateNorLock) {
  ASSERT_TRUE(lockCountingAvailable());
  FakeHost host;
  Instance in(host);
  ASSERT_TRUE(in.plugin->activate(in.plugin, 48000.0, 1, 256));
  ASSERT_TRUE(in.plugin->start_processing(in.plugin));
  auto& binding = *static_cast<PluginBinding*>(in.plugin->plugin_data);

  // Everything the audio thread is handed is made beforehand.
  std::mt19937 rng(11);
  std::vector<InputEvents> events(40);
  for (auto& list : events)
    for (int e = 0; e < 8; ++e)
      list.addParamValue(rng() % 10, std::uniform_real_distribution<double>(0, 1)(rng), e);
  AudioBlock block64(2, 256), block32(2, 256, true), tooLong(2, 700, true);
  for (std::size_t i = 0; i < 256; ++i)
    block64.in64[0][i] = block32.in32[1][i] = 0.5f * std::sin(i * 0.1);
  CountingOutput out;
  for (int i = 0; i < 20; ++i) {  // editor edits waiting for the audio thread
    binding.beginParamEdit(i % 10);
    binding.setParamFromEditor(i % 10, 0.3);
    binding.endParamEdit(i % 10);
  }

  long allocations = -1, frees = -1, locks = -1, resetLocks = -1, resetAllocations = -1;
  bool instrumentWorks = false;
  std::thread audio([&] {
    watchThisThread(true);
    {  // the counters see what they are meant to see
      int* volatile kept = new int(1);  // volatile: the pair is not optimised away
      delete kept;
      std::mutex m;
      m.lock();
      m.unlock();
      const ThreadCounts c = takeThreadCounts();
      instrumentWorks = c.allocations == 1 && c.frees == 1 && c.locks == 1;
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
      AudioBlock& block = i % 3 == 0 ? block64 : i % 3 == 1 ? block32 : tooLong;
      block.setEvents(events[i].list(), &out.list);
      in.plugin->process(in.plugin, &block.process);
      if (i % 10 == 5) in.params()->flush(in.plugin, events[i].list(), &out.list);
    }
    const ThreadCounts processing = takeThreadCounts();
    allocations = processing.allocations;
    frees = processing.frees;
    locks = processing.locks;
    in.plugin->reset(in.plugin);  // the latency stays 24: no restart request, no lock
    const ThreadCounts reset = takeThreadCounts();
    resetAllocations = reset.allocations;
    resetLocks = reset.locks;
    watchThisThread(false);
  });
  audio.join();
  ASSERT_TRUE(instrumentWorks);
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(frees, 0);
  EXPECT_EQ(locks, 0);
  EXPECT_EQ(resetAllocations, 0);
  EXPECT_EQ(resetLocks, 0);
  EXPECT_EQ(out.pushed, 60);
}

// Out of memory at creation: the factory answers null and nothing is left behind.
TEST_F(AudioThreadTest, FailedConstructionGivesNull) {
  FakeHost host;
  const clap_plugin_factory_t* factory = linkedFactory();
  failAllocationsOnThisThread(true);
  const clap_plugin_t* plugin =
      factory->create_plugin(factory, host.clapHost(), "org.Velmora.Tovik");
  failAllocationsOnThisThread(false);
  EXPECT_EQ(plugin, nullptr);
  Instance afterwards(host);
  EXPECT_NE(afterwards.plugin, nullptr);
}

}  // namespace
}  // namespace tovik::test
