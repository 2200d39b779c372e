#pragma once

#include "ProcessingHelpers.h"

// A processor as the benchmarks measure it: prepared for stereo, with a block
// of noise and clicks, played for a second so that the fade-in and the
// controls' first glide are over.
struct WarmProcessor {
    WarmProcessor(int32_t seed, double sampleRate, int blockSize)
        : buffer(testing_support::noiseWithImpulses(2, blockSize))
    {
        *processor.seedParameter = seed;
        testing_support::prepare(processor, sampleRate, blockSize);
        for (int i = 0; i < static_cast<int>(sampleRate) / blockSize; ++i)
            processBlock();
    }

    void processBlock() { processor.processBlock(buffer, midi); }

    AudioPluginAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
