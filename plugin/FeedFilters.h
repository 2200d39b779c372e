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
        dcSection.setCoefficients(dc[0], dc[1], 0.0f, dc[2], 0.0f);

        jassert(antiAlias.size() <= maxSections);
        count = std::min(antiAlias.size(), maxSections);
        for (int i = 0; i < count; ++i) {
            jassert(antiAlias[i]->getFilterOrder() == 2);
            const float* c = antiAlias[i]->getRawCoefficients();
            sections[i].setCoefficients(c[0], c[1], c[2], c[3], c[4]);
        }
    }

    // One sample of one channel; the other channel's state is left alone.
    float process(int channel, float input) noexcept
    {
        float output = dcSection.process(channel, input);
        for (int i = 0; i < count; ++i)
            output = sections[i].process(channel, output);
        return output;
    }

    // One sample of both channels, in place.
    void processPair(float& left, float& right) noexcept
    {
#if OSTRANE_SSE2
        __m128 x = _mm_setr_ps(left, right, left, right);
        x = dcSection.processFirstOrderPair(x);
        // Every design has all eight sections: they run unrolled, without a
        // loop test between them. The count is read once, since the compiler
        // cannot tell it from the states stored in the loop.
        const int sectionCount = count;
        if (sectionCount == maxSections) {
#pragma GCC unroll 8
            for (int i = 0; i < maxSections; ++i)
                x = sections[i].processPair(x);
        } else {
            for (int i = 0; i < sectionCount; ++i)
                x = sections[i].processPair(x);
        }
        left = _mm_cvtss_f32(x);
        right = _mm_cvtss_f32(_mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 1, 1, 1)));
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
        return sections[i].coefficients();
    }
    Coefficients dcBlocker() const noexcept
    {
        return dcSection.coefficients();
    }

private:
    // One section's coefficients (normalised by a0) and both channels'
    // states, laid out so that one vector step runs both channels: state holds
    // { state1 of channel 0, of channel 1, state2 of channel 0, of channel 1 },
    // and the coefficient pairs line up with it. The DC blocker is a section
    // with b2 = a2 = 0, whose second states stay 0.
    struct alignas(16) Section {
        float b0[4] = {};  // b0 in every lane
        float b12[4] = {}; // b1, b1, b2, b2
        float a12[4] = {}; // a1, a1, a2, a2
        float state[4] = {};

        void setCoefficients(float b0In, float b1, float b2, float a1, float a2) noexcept
        {
            for (int lane = 0; lane < 4; ++lane) {
                b0[lane] = b0In;
                b12[lane] = lane < 2 ? b1 : b2;
                a12[lane] = lane < 2 ? a1 : a2;
                state[lane] = 0.0f;
            }
        }

        Coefficients coefficients() const noexcept { return { b0[0], b12[0], b12[2], a12[0], a12[2] }; }

        // The framework's step for one channel; state2 + 0 is the first-order step.
        float process(int channel, float x) noexcept
        {
            float& state1 = state[channel];
            float& state2 = state[2 + channel];
            const float output = (b0[0] * x) + state1;
            state1 = snapped((b12[0] * x) - (a12[0] * output) + state2);
            state2 = snapped((b12[2] * x) - (a12[2] * output));
            return output;
        }

#if OSTRANE_SSE2
        // Both channels: x and the result are { left, right, left, right }.
        // Lanes 2 and 3 compute state2's expression plus 0, which changes
        // nothing the snap keeps: t + 0 is t except that -0 becomes +0, and
        // the snap turns both zeros (and NaN) into +0.
        OSTRANE_FORCE_INLINE __m128 processPair(__m128 x) noexcept
        {
            const __m128 s = _mm_load_ps(state);
            const __m128 output = _mm_add_ps(_mm_mul_ps(_mm_load_ps(b0), x), _mm_movelh_ps(s, s));
            const __m128 fed = _mm_sub_ps(_mm_mul_ps(_mm_load_ps(b12), x), _mm_mul_ps(_mm_load_ps(a12), output));
            // { state2 of channel 0, of channel 1, 0, 0 } in one load.
            const __m128 state2 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(state + 2)));
            _mm_store_ps(state, snapped(_mm_add_ps(fed, state2)));
            return output;
        }

        // processPair for a section with b2 = a2 = 0, whose second states
        // stay 0: adding them changes nothing the snap keeps (see above).
        OSTRANE_FORCE_INLINE __m128 processFirstOrderPair(__m128 x) noexcept
        {
            const __m128 s = _mm_load_ps(state);
            const __m128 output = _mm_add_ps(_mm_mul_ps(_mm_load_ps(b0), x), _mm_movelh_ps(s, s));
            const __m128 fed = _mm_sub_ps(_mm_mul_ps(_mm_load_ps(b12), x), _mm_mul_ps(_mm_load_ps(a12), output));
            _mm_store_ps(state, snapped(fed));
            return output;
        }
#endif
    };

    // The framework's snap: a state within ±1e-8 (or NaN) becomes 0.
    static float snapped(float state) noexcept
    {
        JUCE_SNAP_TO_ZERO(state);
        return state;
    }

#if OSTRANE_SSE2
    static __m128 snapped(__m128 state) noexcept
    {
        // Kept only where state < -1e-8 or state > 1e-8, that is where
        // |state| > 1e-8; ordered compares are false for NaN, so NaN becomes
        // 0 as well.
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), state);
        return _mm_and_ps(state, _mm_cmpgt_ps(magnitude, _mm_set1_ps(1.0e-8f)));
    }
#endif

    Section dcSection;
    Section sections[maxSections];
    int count = 0;
};
