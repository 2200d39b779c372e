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

    // The three responses of one sample, channel k in lane k.
    struct Responses {
        ostrane::Float_Lanes highpass, bandpass, lowpass;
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

    // One sample of the first `channels` channels (1 or 2), channel k in
    // lane k; in a one-channel block channel 1's state is left alone, and
    // lane 1 of the responses means nothing. Runs every sample, hence inline.
    OSTRANE_FORCE_INLINE Responses process(ostrane::Float_Lanes input, int channels) noexcept
    {
        using namespace ostrane;
        const Float_Lanes state1 = lanes_load_pair(s1);
        const Float_Lanes state2 = lanes_load_pair(s2);
        const Float_Lanes gain = lanes_splat(g);
        const Float_Lanes highpass = lanes_splat(h) * ((input - lanes_splat(R2 + g) * state1) - state2);
        const Float_Lanes bandpass = state1 + gain * highpass;
        const Float_Lanes lowpass = state2 + gain * bandpass;
        storeChannels(s1, gain * highpass + bandpass, channels);
        storeChannels(s2, gain * bandpass + lowpass, channels);
        return { highpass, bandpass, lowpass };
    }
};
