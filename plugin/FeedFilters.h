#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "ostrane/lanes.h"

// The filters on both channels' pitch-line feeds: a first-order DC blocker
// and a cascade of second-order low-pass sections against aliasing, the same
// design on each channel, each channel with its own state.
//
// Designed with the framework's coefficient classes during preparation; run
// here, one sample at a time on the audio thread, with exactly the arithmetic
// of the framework's IIR filter for one-sample blocks, including its snapping
// of tiny states to zero after every sample. Both channels run side by side
// in vector lanes; every lane computes exactly the framework's scalar
// expression.
class FeedFilters
{
public:
    // The anti-alias cut-off is a quarter of the rate at every rate, so the
    // design is always order 16: eight second-order sections, all of which
    // every sample runs.
    static constexpr int sections = 8;

    // A DC blocker of order 1 and exactly `sections` sections of order 2;
    // anything else is a design fault, which sectionCount() shows.
    void design(const juce::dsp::IIR::Coefficients<float>& dcBlocker,
        const juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>& antiAlias) noexcept
    {
        jassert(dcBlocker.getFilterOrder() == 1);
        const float* dc = dcBlocker.getRawCoefficients();
        dcSection.setCoefficients(dc[0], dc[1], 0.0f, dc[2], 0.0f);

        jassert(antiAlias.size() == sections);
        designedSections = antiAlias.size();
        for (int i = 0; i < std::min(designedSections, sections); ++i) {
            jassert(antiAlias[i]->getFilterOrder() == 2);
            const float* c = antiAlias[i]->getRawCoefficients();
            cascade[i].setCoefficients(c[0], c[1], c[2], c[3], c[4]);
        }
    }

    // One sample of `channels` channels (1 or 2) in place: mix[k] is channel
    // k's. In a one-channel block channel 1's state is left alone. Out of
    // line (FeedFilters.cpp): inlined into the render, the compiler hoists
    // the sections' loads above the pitch LFOs' sine calls that follow and
    // keeps them on the stack across those calls, which costs more than the
    // call.
    void process(float* mix, int channels) noexcept;

    // The designed coefficients, normalised by a0, for inspection.
    struct Coefficients {
        float b0, b1, b2, a1, a2;
    };
    // Sections the design gave: `sections` for every sound design.
    int sectionCount() const noexcept { return designedSections; }
    Coefficients section(int i) const noexcept { return cascade[i].coefficients(); }
    Coefficients dcBlocker() const noexcept { return dcSection.coefficients(); }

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

        // The framework's step for the first `channels` channels: x and the
        // result are { left, right, left, right }. Per channel:
        //   output = b0 x + state1
        //   state1 = snapped(b1 x - a1 output + state2)
        //   state2 = snapped(b2 x - a2 output)
        // Lanes 2 and 3 compute state2's expression plus 0, which changes
        // nothing the snap keeps: t + 0 is t except that -0 becomes +0, and
        // the snap turns both zeros (and NaN) into +0.
        template <int channels> OSTRANE_FORCE_INLINE ostrane::Float_Lanes process(ostrane::Float_Lanes x) noexcept
        {
            using namespace ostrane;
            const Float_Lanes s = lanes_load_aligned(state);
            const Float_Lanes output = lanes_load_aligned(b0) * x + lanes_shuffle<0, 1, 0, 1>(s, s);
            const Float_Lanes fed = lanes_load_aligned(b12) * x - lanes_load_aligned(a12) * output;
            // { state2 of channel 0, of channel 1, 0, 0 } in one load.
            const Float_Lanes next = snapped(fed + lanes_load_pair(state + 2));
            if constexpr (channels == 2) {
                lanes_store_aligned(state, next);
            } else {
                const Float_Lanes channelZero = lanes_as_floats(lanes_set(-1, 0, -1, 0));
                lanes_store_aligned(state, lanes_select(channelZero, next, s));
            }
            return output;
        }
    };

    // The framework's snap: a state within ±1e-8 (or NaN) becomes 0. Kept
    // only where |state| > 1e-8; ordered compares are false for NaN.
    static OSTRANE_FORCE_INLINE ostrane::Float_Lanes snapped(ostrane::Float_Lanes state) noexcept
    {
        using namespace ostrane;
        return state & lanes_greater(lanes_magnitude(state), lanes_splat(1.0e-8f));
    }

    template <int channels> OSTRANE_FORCE_INLINE void run(float* mix) noexcept
    {
        using namespace ostrane;
        const Float_Lanes pair = lanes_load_pair(mix);
        Float_Lanes x = dcSection.process<channels>(lanes_shuffle<0, 1, 0, 1>(pair, pair));
        // Unrolled: no loop test between the sections.
        OSTRANE_UNROLL(8)
        for (int i = 0; i < sections; ++i)
            x = cascade[i].process<channels>(x);
        if constexpr (channels == 2)
            lanes_store_pair(mix, x);
        else
            lanes_store_first(mix, x);
    }

    Section dcSection;
    Section cascade[sections];
    int designedSections = 0;
};
