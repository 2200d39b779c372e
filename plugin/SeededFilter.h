#pragma once

#include "ChannelPair.h"

// Second-order state-variable filter in topology-preserving (zero-delay
// feedback) form, whose one state update yields the high-pass, band-pass and
// low-pass responses at once. Coefficients follow the framework's TPT
// state-variable filter. Lives in the processor (not the DSP arena); used on
// the audio thread, re-prepared by prepareToPlay, which keeps the applied
// cutoff and resonance.
struct SeededFilter {
    double sampleRate = 44100.0;          // rate the coefficients were computed for
    float appliedCutoff = 1000.0f;        // Hz; at most 0.49 × the processor's rate once set
    float appliedResonance = 0.70710677f; // Q, always positive
    float g = 0.07135868f;                // integrator gain
    float h = 0.9041522f;                 // normalisation factor
    float R2 = 1.4142135f;                // damping, 1 / resonance
    float s1[2] = {};                     // first integrator state per channel
    float s2[2] = {};                     // second integrator state per channel

    struct Responses {
        float highpass, bandpass, lowpass;
    };

    // Recomputes g, R2 and h from the applied cutoff and resonance: the tangent
    // in double, the two products in float, the sum and quotient in double.
    void updateCoefficients() noexcept;

    // New sample rate, both channels' state cleared, coefficients recomputed.
    // The applied cutoff is first limited to 0.49 of the new rate, so a cutoff
    // stored at a higher rate never yields an unstable filter.
    void prepare(double newSampleRate) noexcept;

    // Applies a new cutoff when it moved by more than 0.0001 Hz from the
    // applied one, limited to 0.49 × the sample rate.
    void setCutoff(float cutoff, float sampleRateAsFloat) noexcept;

    // Applies a new resonance when it moved by more than 0.0001.
    void setResonance(float resonance) noexcept;

    // One sample of one channel. Runs twice per sample, hence inline.
    Responses process(int channel, float input) noexcept
    {
        float& state1 = s1[channel];
        float& state2 = s2[channel];
        const float highpass = h * ((input - (R2 + g) * state1) - state2);
        const float bandpass = state1 + g * highpass;
        state1 = g * highpass + bandpass;
        const float lowpass = state2 + g * bandpass;
        state2 = g * bandpass + lowpass;
        return { highpass, bandpass, lowpass };
    }

#if OSTRANE_SSE2
    struct PairResponses {
        __m128 highpass, bandpass, lowpass;
    };

    // One sample of both channels, channel k in lane k (lanes 2 and 3 carry
    // nothing); lane by lane exactly process.
    PairResponses processPair(__m128 input) noexcept
    {
        const __m128 state1 = loadChannelPair(s1);
        const __m128 state2 = loadChannelPair(s2);
        const __m128 gain = _mm_set1_ps(g);
        const __m128 highpass = _mm_mul_ps(
            _mm_set1_ps(h), _mm_sub_ps(_mm_sub_ps(input, _mm_mul_ps(_mm_set1_ps(R2 + g), state1)), state2));
        const __m128 bandpass = _mm_add_ps(state1, _mm_mul_ps(gain, highpass));
        const __m128 lowpass = _mm_add_ps(state2, _mm_mul_ps(gain, bandpass));
        storeChannelPair(s1, _mm_add_ps(_mm_mul_ps(gain, highpass), bandpass));
        storeChannelPair(s2, _mm_add_ps(_mm_mul_ps(gain, bandpass), lowpass));
        return { highpass, bandpass, lowpass };
    }
#endif
};
