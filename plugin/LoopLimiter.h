#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// Holds the feedback loops that the mix would otherwise carry far past full
// scale: the pitch loop when it gains more than it loses, and the engine's
// tap loops when they pile their resonance on the seeded filter's; and holds
// the mix's way to the output below a blast where the seeded filter alone,
// at its highest resonance, lifts input near full scale.
//
// Fed from the mix, the pitch lines close a loop: each line's output enters
// the other channel's filter output, passes the engine into the mix and
// comes back through the feed filters into the line. At some seeds and pad
// positions the engine's tap combs (feedback up to 0.9, and at full warp taps
// a few samples long that act as integrators) lift the loop's low and
// comb-peak frequencies by more than the pitch gain takes off, and left alone
// the loop grows by up to 10 dB a second until it overflows.
//
// The tap loops themselves stay below unity, but at feedback 0.9 they gain up
// to 20 dB at their peaks; behind a low-pass at its highest resonance they
// lift input peaking at -10 dBFS to +16 dBFS, and input at full scale to
// +26 dBFS, steady but loud.
//
// The limiter follows the peak of the mix: it takes each new peak at once and
// otherwise falls 1.5 dB per second. Above each key it takes its loop's gain
// down by the cube of key / level, 3 dB for every dB the level stands above
// the key, so that a loop that keeps gaining settles where that makes up for
// its own gain. Past +6 dBFS (above what the mix reaches from ordinary input
// peaking at -10 dBFS, but for a few settings whose pitch loop sits just
// below unity) the pitch lines' outputs come back into the filter scaled so:
// a runaway settles to a steady drone peaking 3 to 5 dB above the key. Past
// +9 dBFS the taps' feedback is scaled so; the level then stays within about
// 3 dB of that key, since what the taps already hold still comes out.
// Past +17.5 dBFS, which only input near full scale reaches (a low-pass at
// resonance 15 lifts full-scale noise to +18.6 dBFS over minutes with no
// loop at all), the mix reaches the output scaled by key / level. The level
// already holds the sample being scaled, so at full wet and 0 dB makeup no
// output sample passes the key. That scale acts on the output alone; the
// pitch lines' feed and the followed level still take the mix whole, so it
// changes no loop.
// Below a key its loop is left exactly as it is, and the pitch lines fed from
// the input, which close no loop, are always left alone. Acting where the
// pitch loop re-enters, rather than on the lines' feed, takes effect on the
// next sample instead of a pitch line's delay later, which would let the loop
// overshoot by a whole round trip's gain.
//
// Lives in the processor; audio thread only; prepare resets the level.
struct LoopLimiter {
    static constexpr float pitchKey = 2.0f;              // +6 dBFS: the pitch loop's return is held above it
    static constexpr float tapKey = 2.8f;                // +9 dBFS: the taps' feedback is held above it
    static constexpr float outputKey = 7.5f;             // +17.5 dBFS: the mix's way out is held above it
    static constexpr double fallDecibelsPerSecond = 1.5; // how fast the followed level falls

    float level = 0.0f; // the mix's followed peak level
    float fall = 1.0f;  // factor per sample by which the level falls
    // pitchKey while the seed closes the pitch loop, else out of every
    // level's reach: one compare a sample then asks both questions.
    float pitchLoopKey = std::numeric_limits<float>::infinity();

    // Set with each seed's configuration: whether it feeds its pitch lines
    // from the mix, which closes the pitch loop.
    void setPitchLoopClosed(bool closed) noexcept
    {
        pitchLoopKey = closed ? pitchKey : std::numeric_limits<float>::infinity();
    }

    void prepare(double sampleRate) noexcept
    {
        level = 0.0f;
        fall = static_cast<float>(std::pow(10.0, -fallDecibelsPerSecond / (20.0 * sampleRate)));
    }

    // One sample of the mix, as the larger magnitude of its channels.
    void follow(float mixPeak) noexcept { level = std::max(mixPeak, level * fall); }

    bool holdsPitchLoop() const noexcept { return level > pitchLoopKey; }
    bool holdsTapLoops() const noexcept { return level > tapKey; }
    bool holdsOutput() const noexcept { return level > outputKey; }

    // The factor on the returning pitch-line outputs while it holds them.
    float pitchReturnGain() const noexcept { return cubeOf(pitchKey / level); }

    // The factor on the taps' feedback while it holds them.
    float tapFeedbackFactor() const noexcept { return cubeOf(tapKey / level); }

    // The factor on the mix where it reaches the output while it holds it.
    float outputGain() const noexcept { return outputKey / level; }

private:
    static float cubeOf(float ratio) noexcept { return ratio * ratio * ratio; }
};
