#pragma once

#include "ProcessingHelpers.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

// A live processor, prepared and between blocks, that takes arbitrary bytes
// as a saved state. After each blob every parameter must hold a finite value
// inside its range and the next block must come out finite. Shared by the
// fuzzer and by the replay of the checked-in blobs.
class StateReaderTarget
{
public:
    static constexpr int blockSize = 64;

    StateReaderTarget() : input(testing_support::noiseWithImpulses(2, blockSize)), buffer(2, blockSize)
    {
        testing_support::prepare(processor, 48000.0, blockSize);
        processBlock();
    }

    // Restores `data` as the processor's state and processes one block.
    // Returns what went wrong, or an empty text.
    std::string feed(const uint8_t* data, size_t size)
    {
        // Every blob starts from the defaults, so its outcome depends on it alone.
        for (auto* parameter : processor.getParameters())
            parameter->setValue(parameter->getDefaultValue());

        processor.setStateInformation(data, static_cast<int>(std::min<size_t>(size, INT_MAX)));

        for (auto* parameter : processor.getRangedParameters()) {
            const float normalised = parameter->getValue();
            const float real = parameter->convertFrom0to1(normalised);
            const auto& range = parameter->getNormalisableRange();
            if (! (std::isfinite(normalised) && normalised >= 0.0f && normalised <= 1.0f && std::isfinite(real)
                    && real >= range.start && real <= range.end))
                return parameter->getParameterID().toStdString() + " holds " + std::to_string(real) + " (normalised "
                    + std::to_string(normalised) + ")";
        }

        processBlock();
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite(buffer.getSample(channel, i)))
                    return "the next block's output is not finite";
        return {};
    }

private:
    void processBlock()
    {
        buffer.makeCopyOf(input, true);
        processor.processBlock(buffer, midi);
    }

    AudioPluginAudioProcessor processor;
    const juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
