#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "ostrane/simd.h"

// The filters on both channels' pitch-line feeds: a first-order DC blocker
// and a cascade of second-order low-pass sections against aliasing, the same
// design on each channel, each channel with its own state.
//
// Designed with the framework's coefficient classes during preparation; run
// here, one sample at a time on the audio thread, with exactly the arithmetic
// of the framework's IIR filter for one-sample blocks, including its snapping
// of tiny states to zero after every sample. In stereo both channels run side
// by side in vector lanes; every lane computes exactly the scalar expression.
class FeedFilters
{
public:
    // The anti-alias cut-off is a quarter of the rate at every rate, so the
    // design is always order 16: eight second-order sections.
    static constexpr int maxSections = 8;

    void design(const juce::dsp::IIR::Coefficients<float>& dcBlocker,
        const juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>& antiAlias) noexcept
    {
        jassert(dcBlocker.getFilterOrder() == 1);
        const float* dc = dcBlocker.getRawCoefficients();
        dcB0.fill(dc[0]);
        dcB1.fill(dc[1]);
        dcA1.fill(dc[2]);
        dcState.fill(0.0f);

        jassert(antiAlias.size() <= maxSections);
        count = std::min(antiAlias.size(), maxSections);
        for (int i = 0; i < count; ++i) {
            jassert(antiAlias[i]->getFilterOrder() == 2);
            const float* c = antiAlias[i]->getRawCoefficients();
            Section& s = sections[i];
            s.b0.fill(c[0]);
            s.b1.fill(c[1]);
            s.b2.fill(c[2]);
            s.a1.fill(c[3]);
            s.a2.fill(c[4]);
            s.state1.fill(0.0f);
            s.state2.fill(0.0f);
        }
    }

    // One sample of one channel; the other channel's state is left alone.
    float process(int channel, float input) noexcept
    {
        float output = (dcB0[0] * input) + dcState[channel];
        dcState[channel] = snapped((dcB1[0] * input) - (dcA1[0] * output));
        for (int i = 0; i < count; ++i) {
            Section& s = sections[i];
            const float x = output;
            output = (s.b0[0] * x) + s.state1[channel];
            s.state1[channel] = snapped((s.b1[0] * x) - (s.a1[0] * output) + s.state2[channel]);
            s.state2[channel] = snapped((s.b2[0] * x) - (s.a2[0] * output));
        }
        return output;
    }

    // One sample of both channels, in place.
    void processPair(float& left, float& right) noexcept
    {
#if OSTRANE_SSE2
        __m128 x = _mm_setr_ps(left, right, 0.0f, 0.0f);
        __m128 output = _mm_add_ps(_mm_mul_ps(load(dcB0), x), load(dcState));
        store(dcState, snapped(_mm_sub_ps(_mm_mul_ps(load(dcB1), x), _mm_mul_ps(load(dcA1), output))));
        // The section count read once: the compiler cannot tell it from the
        // states stored in the loop.
        const int sectionCount = count;
        for (int i = 0; i < sectionCount; ++i) {
            Section& s = sections[i];
            x = output;
            output = _mm_add_ps(_mm_mul_ps(load(s.b0), x), load(s.state1));
            const __m128 next1
                = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(load(s.b1), x), _mm_mul_ps(load(s.a1), output)), load(s.state2));
            store(s.state2, snapped(_mm_sub_ps(_mm_mul_ps(load(s.b2), x), _mm_mul_ps(load(s.a2), output))));
            store(s.state1, snapped(next1));
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, output);
        left = lanes[0];
        right = lanes[1];
#else
        left = process(0, left);
        right = process(1, right);
#endif
    }

    // The designed coefficients, normalised by a0, for inspection.
    struct Coefficients {
        float b0, b1, b2, a1, a2;
    };
    int sectionCount() const noexcept
    {
        return count;
    }
    Coefficients section(int i) const noexcept
    {
        const Section& s = sections[i];
        return { s.b0[0], s.b1[0], s.b2[0], s.a1[0], s.a2[0] };
    }
    Coefficients dcBlocker() const noexcept
    {
        return { dcB0[0], dcB1[0], 0.0f, dcA1[0], 0.0f };
    }

private:
    // Four lanes: lanes 0 and 1 are the channels, 2 and 3 stay unused.
    struct alignas(16) Lanes {
        float values[4] = {};
        void fill(float value) noexcept { values[0] = values[1] = values[2] = values[3] = value; }
        float& operator[](int lane) noexcept { return values[lane]; }
        float operator[](int lane) const noexcept { return values[lane]; }
    };

    struct Section {
        Lanes b0, b1, b2, a1, a2; // normalised by a0
        Lanes state1, state2;
    };

    // The framework's snap: a state within ±1e-8 (or NaN) becomes 0.
    static float snapped(float state) noexcept
    {
        JUCE_SNAP_TO_ZERO(state);
        return state;
    }

#if OSTRANE_SSE2
    static __m128 load(const Lanes& lanes) noexcept
    {
        return _mm_load_ps(lanes.values);
    }
    static void store(Lanes& lanes, __m128 value) noexcept
    {
        _mm_store_ps(lanes.values, value);
    }

    static __m128 snapped(__m128 state) noexcept
    {
        // Kept only where state < -1e-8 or state > 1e-8, that is where
        // |state| > 1e-8; ordered compares are false for NaN, so NaN becomes
        // 0 as well.
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), state);
        return _mm_and_ps(state, _mm_cmpgt_ps(magnitude, _mm_set1_ps(1.0e-8f)));
    }
#endif

    Lanes dcB0, dcB1, dcA1, dcState;
    Section sections[maxSections];
    int count = 0;
};
