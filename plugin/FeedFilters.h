#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The filters on each channel's pitch-line feed: a first-order DC blocker and
// a cascade of second-order low-pass sections against aliasing.
//
// Designed with the framework's coefficient classes during preparation; run
// here, one sample at a time on the audio thread, with exactly the arithmetic
// of the framework's IIR filter for one-sample blocks, including its snapping
// of tiny states to zero after every sample. Plain records, so the sample
// path makes no call into the framework.

struct FirstOrderSection {
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f; // normalised by a0
    float state = 0.0f;

    void design(const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
    {
        jassert(coefficients.getFilterOrder() == 1);
        const float* c = coefficients.getRawCoefficients();
        b0 = c[0];
        b1 = c[1];
        a1 = c[2];
        state = 0.0f;
    }

    float process(float input) noexcept
    {
        const float output = (b0 * input) + state;
        state = (b1 * input) - (a1 * output);
        JUCE_SNAP_TO_ZERO(state);
        return output;
    }
};

struct SecondOrderSection {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // normalised by a0
    float state1 = 0.0f, state2 = 0.0f;

    void design(const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
    {
        jassert(coefficients.getFilterOrder() == 2);
        const float* c = coefficients.getRawCoefficients();
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
        state1 = state2 = 0.0f;
    }

    float process(float input) noexcept
    {
        const float output = (b0 * input) + state1;
        state1 = (b1 * input) - (a1 * output) + state2;
        state2 = (b2 * input) - (a2 * output);
        JUCE_SNAP_TO_ZERO(state1);
        JUCE_SNAP_TO_ZERO(state2);
        return output;
    }
};

// The anti-alias low-pass: its cut-off is a quarter of the rate at every rate,
// so the design is always order 16, eight second-order sections.
struct AntiAliasCascade {
    static constexpr int maxSections = 8;
    SecondOrderSection sections[maxSections];
    int count = 0;

    void design(const juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>& designed) noexcept
    {
        jassert(designed.size() <= maxSections);
        count = std::min(designed.size(), maxSections);
        for (int i = 0; i < count; ++i)
            sections[i].design(*designed[i]);
    }

    float process(float input) noexcept
    {
        for (int i = 0; i < count; ++i)
            input = sections[i].process(input);
        return input;
    }
};
