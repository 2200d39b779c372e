#pragma once

#include "ProcessingHelpers.h"
#include "ReferenceEngine.h"

#include <optional>

// The plain reference engine set up as WarmProcessor sets up the processor:
// the same seed, rate, block of noise and clicks and second of warm-up. It is
// the baseline the processor's figures are read against.
struct WarmReference {
    WarmReference(int32_t seed, double sampleRate, int blockSize)
        : input(testing_support::noiseWithImpulses(2, blockSize)), buffer(input)
    {
        parameters.seed = static_cast<float>(seed);
        reference.prepare(sampleRate);
        for (int i = 0; i < static_cast<int>(sampleRate) / blockSize; ++i)
            processBlock();
    }

    void processBlock()
    {
        loadInput();
        render();
    }

    void loadInput() { buffer.makeCopyOf(input, true); }
    void render()
    {
        reference.processBlock(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(),
            parameters, std::nullopt);
    }

    EngineParameters parameters;
    ReferenceEngine reference;
    const juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> buffer;
};
