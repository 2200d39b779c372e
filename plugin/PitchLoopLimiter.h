#pragma once

#include <algorithm>
#include <cmath>

// Holds the pitch loop when it gains more than it loses.
//
// Fed from the mix, the pitch lines close a loop: each line's output enters
// the other channel's filter output, passes the engine into the mix and
// comes back through the feed filters into the line. At some seeds and pad
// positions the engine's tap combs (feedback up to 0.9, and at full warp taps
// a few samples long that act as integrators) lift the loop's low and
// comb-peak frequencies by more than the pitch gain takes off, and left alone
// the loop grows by up to 10 dB a second until it overflows.
//
// The limiter follows the peak of the mix: it takes each new peak at once and
// otherwise falls 1.5 dB per second. Once that level passes the key, +6 dBFS
// (above what the mix reaches from ordinary input peaking at -10 dBFS, but
// for a few settings whose loop sits just below unity), the pitch lines'
// outputs come back into the filter scaled by (key / level)^3, 3 dB down for
// every dB the level stands above the key: a loop that keeps gaining settles
// where that makes up for its own gain, a steady drone peaking 3 to 5 dB
// above the key. Below the key the returning outputs are left exactly as
// they are, and so are those of lines fed from the input, which close no
// loop. Acting where the loop re-enters, rather than on the lines' feed,
// takes effect on the next sample instead of a pitch line's delay later,
// which would let the loop overshoot by a whole round trip's gain.
//
// Lives in the processor; audio thread only; prepare resets the level.
struct PitchLoopLimiter {
    static constexpr float key = 2.0f;                   // mix peak level at which it starts to act, +6 dBFS
    static constexpr double fallDecibelsPerSecond = 1.5; // how fast the followed level falls

    float level = 0.0f; // the mix's followed peak level
    float fall = 1.0f;  // factor per sample by which the level falls

    void prepare(double sampleRate) noexcept
    {
        level = 0.0f;
        fall = static_cast<float>(std::pow(10.0, -fallDecibelsPerSecond / (20.0 * sampleRate)));
    }

    // One sample of the mix, as the larger magnitude of its channels.
    void follow(float mixPeak) noexcept { level = std::max(mixPeak, level * fall); }

    bool holds() const noexcept { return level > key; }

    // The factor on the returning pitch-line outputs while it holds.
    float returnGain() const noexcept
    {
        const float ratio = key / level;
        return ratio * ratio * ratio;
    }
};
