/*
 * Checks the single-key limiter on the pitch loop. prepare resets its level, follow takes each
 * rising peak at once and otherwise lets the level fall at a rate scaled to the sample rate, and
 * holds and returnGain report whether the level is above the key and how far the return is cut.
 */
#include "PitchLoopLimiter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

float decibels(float gain)
{
    return 20.0f * std::log10(gain);
}

} // namespace

TEST(PitchLoopLimiter, TakesEachNewPeakAtOnceAndOtherwiseFallsOneAndAHalfDecibelsASecond)
{
    for (const double sampleRate : { 22050.0, 44100.0, 96000.0 }) {
        SCOPED_TRACE(sampleRate);
        PitchLoopLimiter limiter;
        limiter.level = 5.0f;
        limiter.prepare(sampleRate);
        EXPECT_EQ(limiter.level, 0.0f);

        limiter.follow(3.0f);
        EXPECT_EQ(limiter.level, 3.0f);
        limiter.follow(0.5f);
        EXPECT_LT(limiter.level, 3.0f);
        limiter.follow(4.0f);
        EXPECT_EQ(limiter.level, 4.0f);

        for (int i = 0; i < static_cast<int>(sampleRate); ++i)
            limiter.follow(0.0f);
        EXPECT_NEAR(decibels(limiter.level / 4.0f), -1.5f, 0.01f);
    }
}

TEST(PitchLoopLimiter, HoldsAboveItsKeyWithThreeTimesTheOvershootInDecibelsOff)
{
    struct Case {
        float level;
        bool holds;
        float returnGain; // while it holds
    };
    // At 2 × key the overshoot is about 6 dB, and three times that, about 18 dB, is the cube
    // (1/2)³ = 0.125. At 10 × key the gain is (1/10)³ = 0.001, and at the key itself nothing is
    // held.
    const Case cases[] = {
        { 0.0f, false, 1.0f },
        { 1.0f, false, 1.0f },
        { PitchLoopLimiter::key, false, 1.0f },
        { 2.0f * PitchLoopLimiter::key, true, 0.125f },
        { 10.0f * PitchLoopLimiter::key, true, 0.001f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        PitchLoopLimiter limiter;
        limiter.prepare(48000.0);
        limiter.follow(c.level);
        EXPECT_EQ(limiter.holds(), c.holds);
        if (c.holds) {
            EXPECT_FLOAT_EQ(limiter.returnGain(), c.returnGain);
        }
    }
    EXPECT_NEAR(decibels(PitchLoopLimiter::key), 6.0f, 0.03f);
}
