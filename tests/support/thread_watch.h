#pragma once

// Replaces the global operator new/delete and pthread_mutex_lock (thread_watch.cpp) with
// versions that count only on threads that asked to be watched, so a test proves that an
// audio thread neither allocates nor locks while other threads go on as usual. Link the test
// with ENABLE_EXPORTS when the code watched lives in a plug-in loaded at run time.
namespace tovik::test {

struct ThreadCounts {
    long allocations = 0;
    long frees = 0;
    long locks = 0;
};

// Counting on or off for the calling thread.
void watchThisThread(bool on);
// While on, the calling thread's allocations fail (out of memory).
void failAllocationsOnThisThread(bool on);
// The counts of every watched thread since the last take, which resets them.
ThreadCounts takeThreadCounts();
// Whether the lock counting is in place (the real lock was found).
bool lockCountingAvailable();

}  // namespace tovik::test
