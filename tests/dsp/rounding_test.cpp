/*
 * Checks ostrane::round_to_int on a table of ties, near-ties, signed zero, NaN and the ends of the
 * int32 range, where 2147483520 is the largest float below 2^31. It then compares it with
 * std::nearbyint, which in the default mode rounds to nearest with ties to even, on 200000 random
 * values.
 */
#include "ostrane/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using ostrane::round_to_int;

TEST(Rounding, RoundsToNearestWithTiesToEven)
{
    struct Case {
        float value;
        int32_t expected;
    };
    const Case cases[] = {
        { 0.5f, 0 },
        { 1.5f, 2 },
        { 2.5f, 2 },
        { 62.5f, 62 },
        { 187.5f, 188 },
        { -0.5f, 0 },
        { -1.5f, -2 },
        { -2.5f, -2 },
        { 2.4999998f, 2 },
        { 2.5000002f, 3 },
        { -0.0f, 0 },
        { 9600.0f, 9600 },
        { 2147483520.0f, 2147483520 },
        { -2147483648.0f, std::numeric_limits<int32_t>::min() },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(round_to_int(c.value), c.expected);
    }
}

TEST(Rounding, AgreesWithTheDefaultRoundingModeAcrossTheInt32Range)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> magnitude(-31.0f, 31.0f);
    for (int i = 0; i < 200000; ++i) {
        // Magnitudes run from 2^-31 to 2^31 on a log scale and the sign alternates with i, so tiny
        // fractions and huge integers are tested equally often.
        const float value = std::copysign(std::exp2(magnitude(random)), i % 2 == 0 ? 1.0f : -1.0f);
        if (std::fabs(value) >= 2147483648.0f)
            continue;
        ASSERT_EQ(round_to_int(value), static_cast<int32_t>(std::nearbyint(value))) << value;
    }
}
