// The audio thread neither allocates nor locks: global operator new/delete and
// pthread_mutex_lock are replaced by counting versions that count only on a watched thread.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <random>
#include <thread>

#include "framework/plugin_binding.h"
#include "plugin_test.h"

namespace {

thread_local bool tWatched = false;
thread_local bool tFailAllocations = false;
std::atomic<long> gAllocations{0};
std::atomic<long> gFrees{0};
std::atomic<long> gLocks{0};

void* allocate(std::size_t size, std::size_t alignment = 0) {
  if (tWatched) ++gAllocations;
  if (tFailAllocations) return nullptr;
  void* p = nullptr;
  if (alignment > alignof(std::max_align_t)) {
    if (posix_memalign(&p, alignment, size ? size : 1) != 0) p = nullptr;
  } else {
    p = std::malloc(size ? size : 1);
  }
  return p;
}

__attribute__((noinline)) void release(void* p) {
  if (p && tWatched) ++gFrees;
  std::free(p);
}

using LockFn = int (*)(pthread_mutex_t*);
LockFn realLock() {
  static const LockFn fn = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  return fn;
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = allocate(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = allocate(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  if (tWatched) ++gLocks;
  return realLock()(mutex);
}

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
  ASSERT_NE(realLock(), nullptr);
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
    tWatched = true;
    {  // the counters see what they are meant to see
      delete new int(1);
      std::mutex m;
      m.lock();
      m.unlock();
      instrumentWorks =
          gAllocations.exchange(0) == 1 && gFrees.exchange(0) == 1 && gLocks.exchange(0) == 1;
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
      AudioBlock& block = i % 3 == 0 ? block64 : i % 3 == 1 ? block32 : tooLong;
      block.setEvents(events[i].list(), &out.list);
      in.plugin->process(in.plugin, &block.process);
      if (i % 10 == 5) in.params()->flush(in.plugin, events[i].list(), &out.list);
    }
    allocations = gAllocations.exchange(0);
    frees = gFrees.exchange(0);
    locks = gLocks.exchange(0);
    in.plugin->reset(in.plugin);  // the latency stays 24: no restart request, no lock
    resetAllocations = gAllocations.exchange(0);
    resetLocks = gLocks.exchange(0);
    tWatched = false;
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
  tFailAllocations = true;
  const clap_plugin_t* plugin =
      factory->create_plugin(factory, host.clapHost(), "org.Velmora.Tovik");
  tFailAllocations = false;
  EXPECT_EQ(plugin, nullptr);
  Instance afterwards(host);
  EXPECT_NE(afterwards.plugin, nullptr);
}

}  // namespace
}  // namespace tovik::test
