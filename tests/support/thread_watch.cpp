// Its own translation unit, so the compiler never inlines new into a caller and then pairs it
// with the wrong free.
#include "thread_watch.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Per-thread switches set by watchThisThread and failAllocationsOnThisThread; each thread starts
// unwatched, with allocations working.
thread_local bool tWatched = false;
thread_local bool tFailAllocations = false;
// Totals shared by all watched threads, atomic because several watched threads can count at once;
// takeThreadCounts reads and zeroes them.
std::atomic<long> gAllocations{0};
std::atomic<long> gFrees{0};
std::atomic<long> gLocks{0};

// The count comes before the failure switch, so an allocation forced to fail is still counted.
// Over-aligned requests go to posix_memalign and others to malloc; a zero size becomes 1 so each
// call gets a distinct pointer.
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
    // Deleting null is not counted as a free.
    if (p && tWatched) ++gFrees;
    std::free(p);
}

using LockFn = int (*)(pthread_mutex_t*);
LockFn realLock() {
    // RTLD_NEXT finds the next pthread_mutex_lock after this one, the library's; the lookup runs
    // once and is cached in the static.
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
    // Counts, then forwards every lock to the real function, so locking behaves as usual on every
    // thread.
    if (tWatched) ++gLocks;
    return realLock()(mutex);
}

namespace tovik::test {

void watchThisThread(bool on) { tWatched = on; }
void failAllocationsOnThisThread(bool on) { tFailAllocations = on; }

ThreadCounts takeThreadCounts() {
    // Each counter is read and zeroed in its own atomic step, so the three are not one snapshot
    // while watched threads keep running.
    return {gAllocations.exchange(0), gFrees.exchange(0), gLocks.exchange(0)};
}

bool lockCountingAvailable() { return realLock() != nullptr; }

}  // namespace tovik::test
