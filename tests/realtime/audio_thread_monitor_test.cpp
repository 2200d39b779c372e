/*
 * Checks the monitor itself: each kind of call is counted on the measuring thread, a contended
 * juce::SpinLock is counted as yielding, and other threads and calls outside a measurement add
 * nothing. Each check opens a ScopedMeasurement around an action, then inspects the CallCounts and
 * prints describe() on failure.
 */
#include "AudioThreadMonitor.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The processor's audio-thread check passes only as long as the monitor sees
// what it should; these prove that it does.
namespace {

using realtime::Call;
using realtime::CallCounts;
using realtime::ScopedMeasurement;

// Keeps the compiler from removing an allocation whose result is unused.
void escape(void* pointer)
{
    // The empty asm takes the pointer as an input operand and clobbers memory, so the compiler
    // must assume the block is read.
    asm volatile("" : : "g"(pointer) : "memory");
}

// alignas(64) is above the usual 16-byte default new alignment, so make_unique goes through the
// align_val_t form of operator new.
struct alignas(64) OverAligned {
    float values[16];
};

struct CountedCase {
    const char* name;
    Call expected;
    std::function<void()> action;
};

} // namespace

TEST(AudioThreadMonitor, CountsEachKindOfCallOnTheMeasuredThread)
{
    // The shared objects are built before any measurement opens, so only the lock or wait that
    // each case performs is counted, not their construction.
    std::mutex mutex;
    std::condition_variable condition;
    juce::CriticalSection criticalSection;
    juce::WaitableEvent event;

    const CountedCase cases[] = {
        { "a temporary vector", Call::operatorNew,
            [] {
                std::vector<float> scratch(64);
                escape(scratch.data());
            } },
        { "an over-aligned new", Call::operatorNew,
            [] {
                auto block = std::make_unique<OverAligned>();
                escape(block.get());
            } },
        { "a nothrow new[]", Call::operatorNew,
            [] {
                auto* block = new (std::nothrow) float[8];
                escape(block);
                delete[] block;
            } },
        { "malloc", Call::malloc,
            [] {
                void* block = std::malloc(32);
                escape(block);
                std::free(block);
            } },
        { "calloc", Call::calloc,
            [] {
                void* block = std::calloc(4, 8);
                escape(block);
                std::free(block);
            } },
        { "realloc", Call::realloc,
            [] {
                void* block = std::malloc(8);
                escape(block);
                block = std::realloc(block, 4096);
                escape(block);
                std::free(block);
            } },
        { "posix_memalign", Call::alignedAlloc,
            [] {
                void* block = nullptr;
                if (posix_memalign(&block, 64, 64) == 0)
                    escape(block);
                std::free(block);
            } },
        { "a std::mutex", Call::mutexLock, [&] { std::lock_guard<std::mutex> lock(mutex); } },
        { "a juce::CriticalSection", Call::mutexLock, [&] { const juce::ScopedLock lock(criticalSection); } },
        { "a condition variable", Call::conditionWait,
            [&] {
                std::unique_lock<std::mutex> lock(mutex);
                // The 1 µs timeout lets the wait return promptly without any notify, while still
                // entering a condition wait.
                condition.wait_for(lock, std::chrono::microseconds(1));
            } },
        { "a juce::WaitableEvent", Call::conditionWait, [&] { event.wait(1.0); } },
        { "juce::Thread::sleep", Call::sleep, [] { juce::Thread::sleep(1); } },
        { "std::this_thread::sleep_for", Call::sleep,
            [] { std::this_thread::sleep_for(std::chrono::microseconds(1)); } },
        { "juce::Thread::yield", Call::yield, [] { juce::Thread::yield(); } },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh counts, so one case's calls cannot satisfy another's expectation.
        // EXPECT_GE tolerates repeats and other kinds that the libraries make along the way.
        CallCounts counts;
        {
            ScopedMeasurement measurement(counts);
            c.action();
        }
        EXPECT_GE(counts.of(c.expected), 1) << counts.describe();
    }
}

TEST(AudioThreadMonitor, AWaitingSpinLockIsCountedAsYielding)
{
    juce::SpinLock lock;
    std::atomic<bool> held { false };
    std::atomic<bool> release { false };
    // The holder takes the lock and keeps it until release is set. The main thread waits for held,
    // so enter() below is sure to find the lock taken.
    std::thread holder([&] {
        const juce::SpinLock::ScopedLockType hold(lock);
        held = true;
        while (! release)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    while (! held)
        std::this_thread::yield();

    CallCounts counts;
    // A separate thread sets release after 5 ms, because the measured thread is stuck in enter()
    // and cannot do it itself.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        release = true;
    });
    {
        ScopedMeasurement measurement(counts);
        lock.enter();
    }
    // exit() runs after the measurement has closed, so only the wait inside enter() is counted.
    lock.exit();
    releaser.join();
    holder.join();

    EXPECT_GE(counts.of(Call::yield), 1) << counts.describe();
}

TEST(AudioThreadMonitor, IgnoresOtherThreadsAndCallsOutsideAMeasurement)
{
    const auto allocateAndLock = [] {
        std::vector<float> scratch(64);
        escape(scratch.data());
        std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
    };

    std::atomic<bool> start { false };
    std::atomic<bool> done { false };
    // The other thread starts its work only after start is set inside the open measurement, so its
    // calls overlap the measurement but happen on an unmeasured thread.
    std::thread other([&] {
        while (! start)
            std::this_thread::yield();
        allocateAndLock();
        done = true;
    });

    CallCounts counts;
    {
        ScopedMeasurement measurement(counts);
        start = true;
        // A bare spin: waiting any other way would itself be counted.
        while (! done) { }
    }
    other.join();
    // The same work runs again on this thread after the measurement has closed; it must not change
    // counts either.
    allocateAndLock();

    EXPECT_EQ(counts.total(), 0) << counts.describe();
}
