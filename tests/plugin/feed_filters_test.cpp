#include "FeedFilters.h"
#include "float_bits.h"

#include <gtest/gtest.h>

#include <vector>

using testing_support::bitsOf;

namespace {

// The framework's filter run on blocks of one sample: the feed filters must
// give exactly its bits.
float frameworkStep(juce::dsp::IIR::Filter<float>& filter, float value)
{
    float* channels[] = { &value };
    juce::dsp::AudioBlock<float> block(channels, 1, 1);
    filter.process(juce::dsp::ProcessContextReplacing<float>(block));
    return value;
}

std::vector<float> testSignal()
{
    // Noise, then a long silence in which the states decay through the
    // snapping threshold, then tiny values around it.
    std::vector<float> signal;
    uint32_t state = 5;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1664525u + 1013904223u;
        signal.push_back(static_cast<float>(static_cast<int32_t>(state)) * 4.6566e-10f);
    }
    signal.insert(signal.end(), 20000, 0.0f);
    for (int i = 0; i < 2000; ++i)
        signal.push_back((i % 3 - 1) * 2.0e-8f);
    return signal;
}

} // namespace

TEST(FeedFilters, MatchTheFrameworksOneSampleFiltersBitForBit)
{
    juce::ScopedNoDenormals noDenormals;
    const double sampleRate = 44100.0;
    const auto designed = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderChebyshev2Method(
        0.25f * 44100.0f, sampleRate, 0.05f, -0.01f, -80.0f);
    juce::dsp::IIR::Coefficients<float>::Ptr dcCoefficients
        = new juce::dsp::IIR::Coefficients<float>(1.0f, -1.0f, 1.0f, -(1.0f - 188.49556f / 44100.0f));

    // The framework's filters, one chain per channel.
    struct Chain {
        juce::dsp::IIR::Filter<float> dc;
        std::vector<juce::dsp::IIR::Filter<float>> cascade;
        float step(float value)
        {
            value = frameworkStep(dc, value);
            for (auto& section : cascade)
                value = frameworkStep(section, value);
            return value;
        }
    };
    Chain chains[2];
    for (auto& chain : chains) {
        chain.dc = juce::dsp::IIR::Filter<float>(dcCoefficients);
        for (auto* coefficients : designed)
            chain.cascade.emplace_back(coefficients);
    }

    FeedFilters filters;
    filters.design(*dcCoefficients, designed);
    ASSERT_EQ(filters.sectionCount(), 8);

    // Both channels side by side, then channel 0 alone (mono) while
    // channel 1's state waits, then side by side again.
    const auto signal = testSignal();
    for (size_t i = 0; i < signal.size(); ++i) {
        const float left = signal[i];
        const float right = signal[signal.size() - 1 - i];
        const bool mono = i % 7000 > 5000;
        const float expectedLeft = chains[0].step(left);
        float actual[2] = { left, right };
        if (mono) {
            filters.process(actual, 1);
            ASSERT_EQ(bitsOf(actual[0]), bitsOf(expectedLeft)) << "mono sample " << i;
            ASSERT_EQ(actual[1], right) << "mono sample " << i;
            continue;
        }
        const float expectedRight = chains[1].step(right);
        filters.process(actual, 2);
        ASSERT_EQ(bitsOf(actual[0]), bitsOf(expectedLeft)) << "left sample " << i;
        ASSERT_EQ(bitsOf(actual[1]), bitsOf(expectedRight)) << "right sample " << i;
    }
}
