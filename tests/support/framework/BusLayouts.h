#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_support {

// One main input bus and one main output bus.
inline juce::AudioProcessor::BusesLayout busesLayout(
    const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(input);
    layout.outputBuses.add(output);
    return layout;
}

// Both buses mono (1 channel) or stereo (2).
inline juce::AudioProcessor::BusesLayout busesLayoutOf(int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    return busesLayout(set, set);
}

} // namespace testing_support
