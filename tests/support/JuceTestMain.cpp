#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The framework's message manager exists for the whole run, on this thread,
// as it does in a host.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
