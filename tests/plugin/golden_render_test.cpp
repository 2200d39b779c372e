#include "ProcessingHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace testing_support;

// A fixed input through a few seeds, stored as checksums of the output bits,
// so that any change to the sound shows. When a change to the sound is
// intended, render the cases with sorvel_render, listen, and update the sums.
namespace {

uint64_t checksum(const juce::AudioBuffer<float>& buffer)
{
    uint64_t hash = 14695981039346656037ull; // FNV-1a over every sample's bits
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i) {
            uint32_t bits;
            std::memcpy(&bits, buffer.getReadPointer(channel) + i, sizeof bits);
            for (int byte = 0; byte < 4; ++byte) {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    return hash;
}

struct GoldenCase {
    const char* what;
    int32_t seed;
    double sampleRate;
    int channels;
    bool synced;
    uint64_t expected;
};

std::string hex(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

TEST(GoldenRender, FixedInputGivesTheStoredOutput)
{
    const int32_t everythingOn = findSeed(everySectionOn);
    const GoldenCase cases[] = {
        { "seed 0, stereo, 48 kHz", 0, 48000.0, 2, false, 0xa73eaf627b293691ull },
        { "seed 1, stereo, 44.1 kHz, synced", 1, 44100.0, 2, true, 0x441af0b9d895c763ull },
        { "every section on, stereo, 48 kHz", everythingOn, 48000.0, 2, false, 0xbe6960a4475bb96aull },
        { "seed 8388608, mono, 44.1 kHz", 8388608, 44100.0, 1, false, 0x99e195ab21cf3e5eull },
        { "seed -8388608, stereo, 96 kHz", -8388608, 96000.0, 2, false, 0xc19787b4458f4581ull },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioPluginAudioProcessor processor;
        *processor.seedParameter = c.seed;
        *processor.delayIsSyncedParameter = c.synced;
        *processor.intensityParameter = 0.8f;
        *processor.animateParameter = 0.7f;
        *processor.wetParameter = 0.8f;
        FixedTempoPlayHead playHead(132.0);
        processor.setPlayHead(&playHead);
        prepare(processor, c.sampleRate, 512, c.channels);
        const auto input = noiseWithImpulses(c.channels, static_cast<int>(2.0 * c.sampleRate), 2024, 0.25f);
        const auto output = render(processor, input, 512);
        processor.setPlayHead(nullptr);
        EXPECT_EQ(hex(checksum(output)), hex(c.expected));
    }
}
