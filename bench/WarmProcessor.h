#pragma once

#include "ProcessingHelpers.h"

// A processor as the benchmarks measure it: prepared for stereo, with a block
// of noise and clicks, played for a second so that the fade-in and the
// controls' first glide are over.
struct WarmProcessor {
    WarmProcessor(int32_t seed, double sampleRate, int blockSize)
        : input(testing_support::noiseWithImpulses(2, blockSize)), buffer(input)
    {
        *processor.seedParameter = seed;
        testing_support::prepare(processor, sampleRate, blockSize);
        for (int i = 0; i < static_cast<int>(sampleRate) / blockSize; ++i)
            processBlock();
    }

    void processBlock()
    {
        loadInput();
        render();
    }

    // Every block takes the same noise and clicks afresh, as a host hands
    // over new input: the processor works in place, and its output fed back
    // in would climb far above anything a host plays.
    void loadInput() { buffer.makeCopyOf(input, true); }
    void render() { processor.processBlock(buffer, midi); }

    AudioPluginAudioProcessor processor;
    const juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
