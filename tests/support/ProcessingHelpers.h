#pragma once

#include "BusLayouts.h"
#include "PluginProcessor.h"
#include "SeededConfiguration.h"
#include "TempoPlayHead.h"
#include "float_bits.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Small tools for driving a processor the way a host does.
namespace testing_support {

// Sets the layout (1 or 2 channels, both buses alike) and prepares the processor.
inline void prepare(AudioPluginAudioProcessor& processor, double sampleRate, int blockSize = 512, int channels = 2)
{
    processor.setBusesLayout(busesLayoutOf(channels));
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

// Uniform white noise in [-amplitude, amplitude], one sample at a time, the
// same sequence from the same seed.
struct WhiteNoise {
    uint32_t state;
    float amplitude;

    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return amplitude * (static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
};

// Deterministic white noise in [-amplitude, amplitude] with a few impulses.
inline juce::AudioBuffer<float> noiseWithImpulses(int channels, int samples, uint32_t seed = 1, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    WhiteNoise noise { seed, amplitude };
    for (int channel = 0; channel < channels; ++channel) {
        auto* data = buffer.getWritePointer(channel);
        for (int i = 0; i < samples; ++i) {
            data[i] = noise.next();
            if (i % 9973 == 17)
                data[i] = 1.0f;
        }
    }
    return buffer;
}

// Channel k's noise seed in continuous input: channels differ, and every
// program that plays continuous noise plays the same.
inline uint32_t continuousNoiseSeed(int channel)
{
    return 2024u + 2075u * static_cast<uint32_t>(channel);
}

// Continuous white noise whose peaks sit at `amplitude`, with no impulses:
// what a steady signal does to the feedback loops, unlike a burst.
inline juce::AudioBuffer<float> continuousNoise(int channels, int samples, float amplitude)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int channel = 0; channel < channels; ++channel) {
        WhiteNoise noise { continuousNoiseSeed(channel), amplitude };
        auto* data = buffer.getWritePointer(channel);
        for (int i = 0; i < samples; ++i)
            data[i] = noise.next();
    }
    return buffer;
}

// Runs the whole buffer through the processor in blocks of the given size,
// calling beforeBlock() ahead of each block, where a host would move a
// parameter or a test set up what the block meets.
template <typename BeforeBlock>
juce::AudioBuffer<float> render(AudioPluginAudioProcessor& processor, const juce::AudioBuffer<float>& input,
    int blockSize, BeforeBlock&& beforeBlock)
{
    juce::AudioBuffer<float> output(input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize) {
        const int length = std::min(blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
        beforeBlock();
        processor.processBlock(block, midi);
    }
    return output;
}

// Runs the whole buffer through the processor in blocks of the given size.
inline juce::AudioBuffer<float> render(
    AudioPluginAudioProcessor& processor, const juce::AudioBuffer<float>& input, int blockSize)
{
    return render(processor, input, blockSize, [] {});
}

// The index of the first sample whose bits differ, or -1.
inline int firstDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (bitsOf(a.getSample(channel, i)) != bitsOf(b.getSample(channel, i)))
                return i;
    return -1;
}

// The first seed from `start` upward whose configuration satisfies the
// predicate. Throws when no seed up to the highest does, which fails the test
// that asked (or stops the program) instead of handing it a seed that lacks
// what it needs.
template <typename Predicate> int32_t findSeed(Predicate&& predicate, int32_t start = 0)
{
    for (int32_t seed = start; seed <= 8388608; ++seed) {
        SeededConfiguration configuration;
        drawSeededConfiguration(seedIndexOf(seed, -8388608), configuration);
        if (predicate(configuration))
            return seed;
    }
    throw std::runtime_error("no seed from " + std::to_string(start) + " up satisfies the predicate");
}

// A configuration with every section of the engine heard and moving.
inline bool everySectionOn(const SeededConfiguration& c)
{
    return c.mainLinesOn && c.engineOn && c.engineDiffusionOn == 1.0f && c.pitchOn == 1.0f && c.pitchLfoOn == 1.0f
        && c.householderOn == 1.0f && c.tapLfoOn == 1.0f && c.filterMode != 0 && c.tremoloOn && c.xModulationOn == 1.0f
        && c.yModulationOn == 1.0f && c.cutoffModulationOn;
}

} // namespace testing_support
