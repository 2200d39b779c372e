/*
 * Replaces the program's heap and blocking entry points with versions that add one to a per-thread
 * counter and then do the real work. The heap functions forward straight to glibc's __libc_*
 * allocator routines. The lock, wait, yield and sleep functions look up the next definition with
 * dlsym or dlvsym on first use and cache it in a function-local atomic. ScopedMeasurement sets the
 * thread-local activeCounts pointer for its lifetime, and count() adds only while that pointer is
 * non-null, so calls on other threads or outside a measurement pass through uncounted.
 */
#include "AudioThreadMonitor.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <new>
#include <numeric>

// The replacements below take the place of the C library's and the C++
// runtime's own definitions for the whole program: the executable exports
// them (ENABLE_EXPORTS), so calls from the shared libraries reach them too.
// They must never allocate or lock through the public entry points
// themselves: the heap ones call glibc's allocator directly, the blocking ones
// the next definition in the lookup order.

extern "C" {
// Calling these internal glibc routines bypasses the malloc family defined below, so the
// replacements forward without calling back into themselves.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

using realtime::Call;

// Constant-initialised, so reading it needs no initialisation that could
// itself allocate.
thread_local realtime::CallCounts* activeCounts = nullptr;

// The enum value is the array index, so Call::count must stay equal to the array's size. With no
// open measurement on this thread the pointer is null and nothing is counted.
void count(Call call) noexcept
{
    if (auto* counts = activeCounts)
        ++counts->calls[static_cast<size_t>(call)];
}

// The definition this program's replacement hides, looked up once. The
// versioned lookup picks the current condition-variable functions rather than
// their old compatibility versions.
template <typename Pointer>
Pointer nextDefinition(std::atomic<Pointer>& cache, const char* name, const char* version = nullptr) noexcept
{
    // Relaxed ordering is enough here: two threads racing on the first call may both do the
    // lookup, but each stores the same pointer, so the race only repeats work.
    auto function = cache.load(std::memory_order_relaxed);
    if (function == nullptr) {
        // RTLD_NEXT searches the objects after this one in lookup order, which skips the
        // replacement defined here. With a version string, only that version of the symbol is
        // accepted.
        void* symbol = version == nullptr ? dlsym(RTLD_NEXT, name) : dlvsym(RTLD_NEXT, name, version);
        // With no real definition there is nothing to forward to, so the process aborts here.
        if (symbol == nullptr)
            std::abort();
        function = reinterpret_cast<Pointer>(symbol);
        cache.store(function, std::memory_order_relaxed);
    }
    return function;
}

void* allocate(size_t size) noexcept
{
    count(Call::operatorNew);
    // A zero-byte request becomes one byte, so each successful operator new returns a distinct
    // non-null pointer, as the C++ rules for allocation functions require.
    return __libc_malloc(size == 0 ? 1 : size);
}

void* allocateAligned(size_t size, std::align_val_t alignment) noexcept
{
    count(Call::operatorNew);
    // The enum's value is the alignment in bytes; new of an alignas(64) type arrives here with 64.
    return __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
}

void release(void* pointer) noexcept
{
    // Deleting null does nothing and is not counted, so delete of a null pointer never appears as
    // operatorDelete in a measurement.
    if (pointer == nullptr)
        return;
    count(Call::operatorDelete);
    __libc_free(pointer);
}

// The throwing forms of new turn a null result into std::bad_alloc; the nothrow forms below return
// the null unchanged.
void* allocateOrThrow(size_t size)
{
    if (auto* pointer = allocate(size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(size_t size, std::align_val_t alignment)
{
    if (auto* pointer = allocateAligned(size, alignment))
        return pointer;
    throw std::bad_alloc();
}

} // namespace

namespace realtime {

long CallCounts::total() const
{
    // The 0L start makes the sum a long, matching the counters.
    return std::accumulate(calls.begin(), calls.end(), 0L);
}

std::string CallCounts::describe() const
{
    // The order must follow the Call enum. The static_assert catches a length mismatch but not a
    // reordering.
    static const char* const names[] = { "operator new", "operator delete", "malloc", "calloc", "realloc",
        "aligned alloc", "free", "mutex lock", "rwlock lock", "condition wait", "semaphore wait", "yield", "sleep" };
    static_assert(std::size(names) == static_cast<size_t>(Call::count));

    std::string text;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] != 0)
            text += (text.empty() ? "" : ", ") + std::string(names[i]) + " " + std::to_string(calls[i]);
    return text.empty() ? "none" : text;
}

ScopedMeasurement::ScopedMeasurement(CallCounts& counts) noexcept
{
    // Only a pointer is kept, so counts must outlive the measurement. A second measurement on the
    // same thread would redirect counting and clear it when either one ends.
    activeCounts = &counts;
}

ScopedMeasurement::~ScopedMeasurement()
{
    // This resets to null, not to any earlier pointer, which is why measurements do not nest.
    activeCounts = nullptr;
}

} // namespace realtime

// C++ heap entry points.
void* operator new(size_t size)
{
    // Every operator new form, array, nothrow or aligned, goes through allocate or
    // allocateAligned, so each is counted as Call::operatorNew.
    return allocateOrThrow(size);
}
void* operator new[](size_t size)
{
    return allocateOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}

void operator delete(void* pointer) noexcept
{
    // Every delete form ignores its size and alignment arguments and frees through __libc_free,
    // the same path used for blocks from __libc_memalign.
    release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, size_t, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer);
}

extern "C" {

// C heap entry points.
void* malloc(size_t size) noexcept
{
    count(Call::malloc);
    // Unlike operator new, a zero size passes through unchanged, leaving malloc(0) to glibc.
    return __libc_malloc(size);
}

void* calloc(size_t elements, size_t size) noexcept
{
    count(Call::calloc);
    return __libc_calloc(elements, size);
}

void* realloc(void* pointer, size_t size) noexcept
{
    count(Call::realloc);
    // This counts as one realloc whatever glibc then does with a null pointer or a zero size.
    return __libc_realloc(pointer, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    count(Call::alignedAlloc);
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    count(Call::alignedAlloc);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) noexcept
{
    count(Call::alignedAlloc);
    // This rejects an alignment that is not a power of two or not a multiple of the pointer size.
    // On a 64-bit build, 64 passes, while 4 and 48 return EINVAL. The call is counted even when it
    // is rejected.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    // On failure *result is left untouched and only the error code reports it.
    if (pointer == nullptr)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void* valloc(size_t size) noexcept
{
    count(Call::alignedAlloc);
    return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(size_t size) noexcept
{
    count(Call::alignedAlloc);
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The size is rounded up to whole pages: with 4096-byte pages, 5000 becomes (5000 + 4095) /
    // 4096 * 4096 = 8192.
    return __libc_memalign(page, (size + page - 1) / page * page);
}

void free(void* pointer) noexcept
{
    // As in release, free of a null pointer does nothing and is not counted.
    if (pointer == nullptr)
        return;
    count(Call::free);
    __libc_free(pointer);
}

// Entry points of every waiting lock. std::mutex and juce::CriticalSection end
// in the mutex, std::condition_variable and juce::WaitableEvent in the
// condition, a juce::SpinLock that has to wait in sched_yield, and
// juce::Thread::sleep and std::this_thread::sleep_for in a sleep.
int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    static std::atomic<int (*)(pthread_mutex_t*)> next { nullptr };
    // Each wrapper keeps its own cached pointer. Counting happens before forwarding, so a call
    // that then blocks has already been recorded.
    count(Call::mutexLock);
    return nextDefinition(next, "pthread_mutex_lock")(mutex);
}

int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* deadline) noexcept
{
    static std::atomic<int (*)(pthread_mutex_t*, const timespec*)> next { nullptr };
    count(Call::mutexLock);
    return nextDefinition(next, "pthread_mutex_timedlock")(mutex, deadline);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept
{
    static std::atomic<int (*)(pthread_rwlock_t*)> next { nullptr };
    count(Call::rwlockLock);
    return nextDefinition(next, "pthread_rwlock_rdlock")(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept
{
    static std::atomic<int (*)(pthread_rwlock_t*)> next { nullptr };
    count(Call::rwlockLock);
    return nextDefinition(next, "pthread_rwlock_wrlock")(lock);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    static std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*)> next { nullptr };
    count(Call::conditionWait);
    return nextDefinition(next, "pthread_cond_wait", "GLIBC_2.3.2")(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline)
{
    static std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*)> next { nullptr };
    count(Call::conditionWait);
    return nextDefinition(next, "pthread_cond_timedwait", "GLIBC_2.3.2")(condition, mutex, deadline);
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline)
{
    static std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*)> next { nullptr };
    count(Call::conditionWait);
    return nextDefinition(next, "pthread_cond_clockwait")(condition, mutex, clock, deadline);
}

int sem_wait(sem_t* semaphore)
{
    static std::atomic<int (*)(sem_t*)> next { nullptr };
    count(Call::semaphoreWait);
    return nextDefinition(next, "sem_wait")(semaphore);
}

int sem_timedwait(sem_t* semaphore, const timespec* deadline)
{
    static std::atomic<int (*)(sem_t*, const timespec*)> next { nullptr };
    count(Call::semaphoreWait);
    return nextDefinition(next, "sem_timedwait")(semaphore, deadline);
}

int sem_clockwait(sem_t* semaphore, clockid_t clock, const timespec* deadline)
{
    static std::atomic<int (*)(sem_t*, clockid_t, const timespec*)> next { nullptr };
    count(Call::semaphoreWait);
    return nextDefinition(next, "sem_clockwait")(semaphore, clock, deadline);
}

int sched_yield() noexcept
{
    static std::atomic<int (*)()> next { nullptr };
    count(Call::yield);
    return nextDefinition(next, "sched_yield")();
}

int nanosleep(const timespec* duration, timespec* remaining)
{
    static std::atomic<int (*)(const timespec*, timespec*)> next { nullptr };
    count(Call::sleep);
    return nextDefinition(next, "nanosleep")(duration, remaining);
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* duration, timespec* remaining)
{
    static std::atomic<int (*)(clockid_t, int, const timespec*, timespec*)> next { nullptr };
    count(Call::sleep);
    return nextDefinition(next, "clock_nanosleep")(clock, flags, duration, remaining);
}

int usleep(useconds_t microseconds)
{
    static std::atomic<int (*)(useconds_t)> next { nullptr };
    count(Call::sleep);
    return nextDefinition(next, "usleep")(microseconds);
}

unsigned int sleep(unsigned int seconds)
{
    static std::atomic<unsigned int (*)(unsigned int)> next { nullptr };
    count(Call::sleep);
    return nextDefinition(next, "sleep")(seconds);
}

} // extern "C"
