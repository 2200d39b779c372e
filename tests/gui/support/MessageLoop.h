#pragma once

#include <juce_events/juce_events.h>

namespace juce {
// The platform dispatch step that the framework's own loops are built on. The
// plug-in is built without modal loops, so runDispatchLoopUntil is absent.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace sorvel_test {

// Runs the message loop on this (the message) thread for the given time:
// asynchronous updates, timers and repaints are delivered as in a host.
inline void runMessageLoopFor(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

} // namespace sorvel_test
