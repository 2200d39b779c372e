/*
 * Builds the fixed list of golden cases, renders one case, and reduces a render to a printable
 * checksum. renderGoldenCase gives a fresh processor the case's seed and sync flag plus fixed
 * intensity, animate and wet values, then plays two seconds of seeded noise through it at a 132
 * BPM tempo. goldenChecksum folds every sample's bits into one 64-bit value, and checksumText
 * formats it. Each render builds all of its own state, so the cases can run in any order.
 */
#include "GoldenRender.h"

#include "ProcessingHelpers.h"
#include "float_bits.h"

#include <cstdio>

namespace testing_support {

std::vector<GoldenCase> goldenCases()
{
    // The highest and lowest seeds are the two ends of the range that findSeed scans up to and
    // that seedIndexOf counts from. The every-section case runs findSeed again each time the list
    // is built.
    return {
        { "seed-0", "stereo, 48 kHz", 0, 48000.0, 2, false },
        { "seed-1-synced", "stereo, 44.1 kHz, delay synced", 1, 44100.0, 2, true },
        { "every-section-on", "every section on, stereo, 48 kHz", findSeed(everySectionOn), 48000.0, 2, false },
        { "highest-seed-mono", "mono, 44.1 kHz", 8388608, 44100.0, 1, false },
        { "lowest-seed-96k", "stereo, 96 kHz", -8388608, 96000.0, 2, false },
    };
}

juce::AudioBuffer<float> renderGoldenCase(const GoldenCase& goldenCase)
{
    AudioPluginAudioProcessor processor;
    *processor.seedParameter = goldenCase.seed;
    *processor.delayIsSyncedParameter = goldenCase.synced;
    *processor.intensityParameter = 0.8f;
    *processor.animateParameter = 0.7f;
    *processor.wetParameter = 0.8f;
    TempoPlayHead playHead(132.0);
    processor.setPlayHead(&playHead);
    prepare(processor, goldenCase.sampleRate, 512, goldenCase.channels);
    const auto input
        = noiseWithImpulses(goldenCase.channels, static_cast<int>(2.0 * goldenCase.sampleRate), 2024, 0.25f);
    auto output = render(processor, input, 512);
    // The play head is declared after the processor, so it is destroyed first; detaching it here
    // leaves the processor no pointer to it.
    processor.setPlayHead(nullptr);
    return output;
}

uint64_t goldenChecksum(const juce::AudioBuffer<float>& output)
{
    uint64_t hash = 14695981039346656037ull;
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i) {
            const uint32_t bits = bitsOf(output.getSample(channel, i));
            for (int byte = 0; byte < 4; ++byte) {
                // Each sample's four bytes go in low byte first, so the checksum pins exact bits
                // rather than values: 0.0f and -0.0f hash differently.
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    return hash;
}

std::string checksumText(uint64_t checksum)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(checksum));
    return text;
}

} // namespace testing_support
