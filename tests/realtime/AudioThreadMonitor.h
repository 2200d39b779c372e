#pragma once

#include <array>
#include <string>

// Counts the heap and blocking calls a thread makes while a measurement is
// open on it. The program's heap entry points (every replaceable operator new
// and delete, malloc, calloc, realloc, the aligned allocators and free) and
// the entry points every waiting lock ends in (mutex, condition, semaphore,
// reader-writer lock, yield, sleep) are replaced in AudioThreadMonitor.cpp by
// versions that count and then do the real work. Only the thread that opened
// a measurement counts, and only until it closes it; every other thread and
// every call outside a measurement runs uncounted. Tries (trylock and the
// like) are not counted: they never wait.
namespace realtime {

enum class Call {
    operatorNew, // every form of operator new and new[], nothrow and aligned included
    operatorDelete,
    malloc,
    calloc,
    realloc,
    alignedAlloc, // aligned_alloc, posix_memalign, memalign, valloc, pvalloc
    free,
    mutexLock,     // pthread_mutex_lock, pthread_mutex_timedlock
    rwlockLock,    // pthread_rwlock_rdlock, pthread_rwlock_wrlock
    conditionWait, // pthread_cond_wait, pthread_cond_timedwait, pthread_cond_clockwait
    semaphoreWait, // sem_wait, sem_timedwait, sem_clockwait
    yield,         // sched_yield, which a waiting juce::SpinLock::enter spins on
    sleep,         // nanosleep, clock_nanosleep, usleep, sleep
    count,
};

struct CallCounts {
    std::array<long, static_cast<size_t>(Call::count)> calls {};

    long total() const;
    long of(Call call) const { return calls[static_cast<size_t>(call)]; }
    std::string describe() const; // "none", or each counted kind with its count
};

// Counts the calling thread's calls into `counts` from construction to
// destruction. Measurements on one thread do not nest.
class ScopedMeasurement
{
public:
    explicit ScopedMeasurement(CallCounts& counts) noexcept;
    ~ScopedMeasurement();

    ScopedMeasurement(const ScopedMeasurement&) = delete;
    ScopedMeasurement& operator=(const ScopedMeasurement&) = delete;
};

} // namespace realtime
