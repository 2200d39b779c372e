#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <string>
#include <vector>

// The golden render: a fixed input through the whole processor at fixed
// settings for a few seeds, rates and layouts. golden_render_test.cpp pins
// the checksum of each case's output; sorvel_render renders a case by name to
// a WAV file and prints the same checksum.
namespace testing_support {

struct GoldenCase {
    std::string name;        // how the render tool and the test name the case
    std::string description; // layout and rate in words
    int32_t seed;
    double sampleRate;
    int channels;
    bool synced; // delay time synced to the play head's 132 BPM
};

// Every case, in a fixed order. The case with every section on finds its seed
// first: the first seed from 0 up whose configuration hears and moves every
// section of the engine.
std::vector<GoldenCase> goldenCases();

// Renders two seconds of the golden input through a fresh processor with the
// case's settings, in blocks of 512 samples.
juce::AudioBuffer<float> renderGoldenCase(const GoldenCase& goldenCase);

// FNV-1a over the bits of every sample, channel by channel.
uint64_t goldenChecksum(const juce::AudioBuffer<float>& output);

// The checksum as the test prints it and pins it: "0x" and sixteen hex digits.
std::string checksumText(uint64_t checksum);

} // namespace testing_support
