/*
 * Checks the limiter that follows one level and from it decides whether to hold the pitch loop,
 * the tap loops and the output. prepare comes first: it resets the level, and the decay per sample
 * depends on the rate it is given. The level is then driven through follow and read through the
 * public level field, and each hold is checked for the gain it applies at a given level.
 */
#include "LoopLimiter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

float decibels(float gain)
{
    return 20.0f * std::log10(gain);
}

} // namespace

TEST(LoopLimiter, TakesEachNewPeakAtOnceAndOtherwiseFallsOneAndAHalfDecibelsASecond)
{
    for (const double sampleRate : { 22050.0, 44100.0, 96000.0 }) {
        SCOPED_TRACE(sampleRate);
        LoopLimiter limiter;
        // A non-zero level is set first so that the next check shows prepare clearing it.
        limiter.level = 5.0f;
        limiter.prepare(sampleRate);
        EXPECT_EQ(limiter.level, 0.0f);

        limiter.follow(3.0f);
        EXPECT_EQ(limiter.level, 3.0f);
        limiter.follow(0.5f);
        EXPECT_LT(limiter.level, 3.0f);
        limiter.follow(4.0f);
        EXPECT_EQ(limiter.level, 4.0f);

        // One second of silence at each rate must take the peak of 4 down by 1.5 dB, so the fall
        // per sample has to be scaled to the rate.
        for (int i = 0; i < static_cast<int>(sampleRate); ++i)
            limiter.follow(0.0f);
        EXPECT_NEAR(decibels(limiter.level / 4.0f), -1.5f, 0.01f);
    }
}

// Each loop is held above its own key, by three times the level's overshoot
// in decibels, the pitch loop only while the seed closes it; the output above
// its key, by the overshoot itself.
TEST(LoopLimiter, HoldsEachLoopAndTheOutputAboveItsKey)
{
    constexpr float pitchKey = LoopLimiter::pitchKey;
    constexpr float tapKey = LoopLimiter::tapKey;
    constexpr float outputKey = LoopLimiter::outputKey;
    // A level at tapKey overshoots pitchKey by the ratio tapKey/pitchKey, so the pitch loop's gain
    // is the reciprocal of that ratio cubed, three times the overshoot in decibels.
    constexpr float pitchGainAtTapKey = (pitchKey / tapKey) * (pitchKey / tapKey) * (pitchKey / tapKey);
    struct Case {
        float level;
        bool holdsPitchLoop;
        float pitchReturnGain; // while it holds the pitch loop
        bool holdsTapLoops;
        float tapFeedbackFactor; // while it holds the taps
        bool holdsOutput;
        float outputGain; // while it holds the output
    };
    // A level equal to a key is not held, because holding needs the level strictly above it. At 2
    // × tapKey the tap factor is (1/2)³ = 0.125, and the pitch gain is its value at tapKey times
    // the same 0.125.
    const Case cases[] = {
        { 0.0f, false, 1.0f, false, 1.0f, false, 1.0f },
        { 1.0f, false, 1.0f, false, 1.0f, false, 1.0f },
        { pitchKey, false, 1.0f, false, 1.0f, false, 1.0f },
        { tapKey, true, pitchGainAtTapKey, false, 1.0f, false, 1.0f },
        { 2.0f * tapKey, true, pitchGainAtTapKey * 0.125f, true, 0.125f, false, 1.0f },
        { outputKey, true, 0.01896297f, true, 0.05203437f, false, 1.0f },
        { 10.0f * pitchKey, true, 0.001f, true, (tapKey / 20.0f) * (tapKey / 20.0f) * (tapKey / 20.0f), true,
            outputKey / 20.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        LoopLimiter limiter;
        limiter.prepare(48000.0);
        limiter.follow(c.level);
        // Even a level far above every key does not hold the pitch loop until the loop is marked
        // closed.
        EXPECT_FALSE(limiter.holdsPitchLoop());
        limiter.setPitchLoopClosed(true);
        EXPECT_EQ(limiter.holdsPitchLoop(), c.holdsPitchLoop);
        if (c.holdsPitchLoop) {
            EXPECT_FLOAT_EQ(limiter.pitchReturnGain(), c.pitchReturnGain);
        }
        EXPECT_EQ(limiter.holdsTapLoops(), c.holdsTapLoops);
        if (c.holdsTapLoops) {
            EXPECT_FLOAT_EQ(limiter.tapFeedbackFactor(), c.tapFeedbackFactor);
        }
        EXPECT_EQ(limiter.holdsOutput(), c.holdsOutput);
        if (c.holdsOutput) {
            EXPECT_FLOAT_EQ(limiter.outputGain(), c.outputGain);
        }
        limiter.setPitchLoopClosed(false);
        EXPECT_FALSE(limiter.holdsPitchLoop());
    }
    EXPECT_NEAR(decibels(pitchKey), 6.0f, 0.03f);
    EXPECT_NEAR(decibels(tapKey), 9.0f, 0.1f);
    EXPECT_NEAR(decibels(outputKey), 17.5f, 0.01f);
}
