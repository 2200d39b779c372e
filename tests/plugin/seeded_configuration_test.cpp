#include "SeededConfiguration.h"

#include "ostrane/pcg32.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t lowestSeed = -8388608;

SeededConfiguration drawForSeed(int32_t seed, int* consumed = nullptr)
{
    SeededConfiguration configuration;
    const int count = drawSeededConfiguration(seedIndexOf(seed, lowestSeed), configuration);
    if (consumed != nullptr)
        *consumed = count;
    return configuration;
}

// The draw's value tables written out as numbers rather than shared with the
// processor, on purpose: a changed entry there fails here.
const float multiples[6] = { 4.0f, 6.0f, 8.0f, 12.0f, 16.0f, 32.0f };
const float ratios[4] = { 1.61803f, 1.4142135f, 1.5f, 1.05f };
const float speeds[6] = { -2.0f, -1.0f, -0.5f, 0.5f, 1.0f, 2.0f };

template <typename T, size_t N> std::vector<T> asVector(const T (&values)[N])
{
    return std::vector<T>(values, values + N);
}

} // namespace

TEST(SeededConfiguration, SeedIndexRunsFromOneToTheFullRange)
{
    EXPECT_EQ(seedIndexOf(-8388608, lowestSeed), 1);
    EXPECT_EQ(seedIndexOf(0, lowestSeed), 8388609);
    EXPECT_EQ(seedIndexOf(8388608, lowestSeed), 16777217);
}

TEST(SeededConfiguration, SeedZeroDrawsItsKnownConfiguration)
{
    int consumed = 0;
    const auto c = drawForSeed(0, &consumed);
    EXPECT_EQ(consumed, 111);

    EXPECT_EQ(c.xModulationOn, 0.0f);
    EXPECT_EQ(c.xModulator, 5);
    EXPECT_EQ(c.yModulationOn, 1.0f);
    EXPECT_EQ(c.yModulator, 5);
    EXPECT_FALSE(c.macroSineShaping);
    EXPECT_EQ(c.modulatorPeriodMultiple, 12.0f);
    EXPECT_TRUE(c.mainLinesOn);
    EXPECT_EQ(c.lineLengthRatio, 1.5f);
    EXPECT_EQ(c.lineCrossRouting, 0.0f);
    EXPECT_EQ(c.lineModulator, 2);
    EXPECT_EQ(c.tapSpacingRatio, 8.0f);
    EXPECT_FALSE(c.engineOn);
    EXPECT_EQ(c.householderOn, 0.0f);
    EXPECT_EQ(c.engineDiffusionOn, 0.0f);
    EXPECT_EQ(c.tapLfoOn, 0.0f);
    EXPECT_EQ(c.filterMode, 2);
    EXPECT_TRUE(c.cutoffModulationOn);
    EXPECT_EQ(c.cutoffModulator, 4);
    EXPECT_EQ(c.pitchOn, 0.0f);
    EXPECT_EQ(c.pitchFeedFromMix, 0.0f);
    EXPECT_EQ(c.pitchLfoOn, 0.0f);
    EXPECT_EQ(asVector(c.pitchBaseSpeed), (std::vector<float> { -1.0f, 0.5f }));
    EXPECT_TRUE(c.tremoloOn);
    EXPECT_EQ(asVector(c.tremoloModulator), (std::vector<int32_t> { 1, 4 }));
    EXPECT_EQ(c.macroCoefficients[0], 0.7153812f);
    EXPECT_EQ(c.macroCoefficients[1], 0.40636706f);
    EXPECT_EQ(c.macroCoefficients[2], 0.2606521f);
    EXPECT_EQ(c.macroCoefficients[3], 0.22034088f);
    EXPECT_EQ(asVector(c.macroModulator), (std::vector<int32_t> { 3, 1, 0, 5, 3, 0, 5, 1 }));
    EXPECT_EQ(asVector(c.sourceIndex),
        (std::vector<int32_t> { 1, 5, 3, 6, 0, 2, 4, 1, 4, 7, 0, 7, 2, 3, 5, 1, 7, 0, 7, 4, 3, 7, 0, 3 }));
    EXPECT_EQ(asVector(c.sourceInverted),
        (std::vector<bool> { 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1 }));
}

TEST(SeededConfiguration, SkippedDrawsConsumeNoOutput)
{
    int consumed = 0;
    const auto one = drawForSeed(1, &consumed);
    EXPECT_EQ(consumed, 110);
    EXPECT_FALSE(one.mainLinesOn);
    EXPECT_TRUE(one.engineOn);
    EXPECT_EQ(one.lineCrossRouting, 0.0f);

    const auto top = drawForSeed(8388608, &consumed);
    EXPECT_EQ(consumed, 113);
    EXPECT_TRUE(top.mainLinesOn);
    EXPECT_TRUE(top.engineOn);
    EXPECT_EQ(top.engineDiffusionOn, 1.0f);
    EXPECT_EQ(top.householderOn, 1.0f);
    EXPECT_EQ(top.tapLfoOn, 1.0f);
    EXPECT_TRUE(top.macroSineShaping);
    EXPECT_EQ(top.modulatorPeriodMultiple, 32.0f);
    EXPECT_EQ(top.pitchOn, 0.0f);
}

// A seed that takes every conditional draw consumes 114 outputs, and each
// member is the form of the output at its own place in the sequence.
TEST(SeededConfiguration, AFullDrawTakesEveryMemberFromItsPlaceInTheSequence)
{
    int32_t seed = 0;
    int consumed = 0;
    SeededConfiguration c;
    for (seed = 0; seed < 1000; ++seed) {
        c = drawForSeed(seed, &consumed);
        if (consumed == 114)
            break;
    }
    ASSERT_EQ(consumed, 114);
    SCOPED_TRACE(seed);

    ostrane::Pcg32 generator;
    ostrane::pcg32_seed(&generator, static_cast<uint64_t>(seedIndexOf(seed, lowestSeed)), 54);
    uint32_t o[114];
    for (uint32_t& output : o)
        output = ostrane::pcg32_next(&generator);
    const auto flag = [&](int i) { return static_cast<float>((o[i] >> 9) & 1u); };
    const auto mod6 = [&](int i) { return static_cast<int32_t>(o[i] % 6u); };

    EXPECT_EQ(c.xModulationOn, flag(0));
    EXPECT_EQ(c.xModulator, mod6(1));
    EXPECT_EQ(c.yModulationOn, flag(2));
    EXPECT_EQ(c.yModulator, mod6(3));
    EXPECT_EQ(c.macroSineShaping, flag(4) == 1.0f);
    EXPECT_EQ(c.modulatorPeriodMultiple, multiples[mod6(5)]);
    EXPECT_TRUE(c.mainLinesOn);
    EXPECT_EQ(c.lineLengthRatio, ratios[o[7] & 3u]);
    EXPECT_EQ(c.lineCrossRouting, flag(8));
    EXPECT_EQ(c.lineModulator, mod6(9));
    EXPECT_EQ(c.tapSpacingRatio, multiples[mod6(10)]);
    EXPECT_TRUE(c.engineOn);
    EXPECT_EQ(c.householderOn, flag(12));
    EXPECT_EQ(c.engineDiffusionOn, 1.0f);
    EXPECT_EQ(c.tapLfoOn, flag(14));
    EXPECT_EQ(c.filterMode, static_cast<int32_t>(o[15] & 3u));
    EXPECT_EQ(c.cutoffModulationOn, flag(16) == 1.0f);
    EXPECT_EQ(c.cutoffModulator, mod6(17));
    EXPECT_EQ(c.pitchOn, 1.0f);
    EXPECT_EQ(c.pitchFeedFromMix, flag(19));
    EXPECT_EQ(c.pitchLfoOn, flag(20));
    EXPECT_EQ(c.pitchBaseSpeed[0], speeds[mod6(21)]);
    EXPECT_EQ(c.pitchBaseSpeed[1], speeds[mod6(22)]);
    EXPECT_EQ(c.tremoloOn, flag(23) == 1.0f);
    EXPECT_EQ(c.tremoloModulator[0], mod6(24));
    EXPECT_EQ(c.tremoloModulator[1], mod6(25));
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(c.macroCoefficients[k], static_cast<float>(o[26 + k]) * 0x1p-32f) << "coefficient " << k;
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(c.macroModulator[k], mod6(58 + k)) << "macro " << k;
    for (int j = 0; j < 24; ++j) {
        EXPECT_EQ(c.sourceIndex[j], static_cast<int32_t>(o[66 + 2 * j] & 7u)) << "source " << j;
        EXPECT_EQ(c.sourceInverted[j], flag(67 + 2 * j) == 1.0f) << "source " << j;
    }
}

TEST(SeededConfiguration, EverySeedKeepsTheConfigurationsInvariants)
{
    const auto contains = [](const auto& table, float value) {
        return std::find(std::begin(table), std::end(table), value) != std::end(table);
    };

    for (int32_t seed = -8388608; seed <= 8388608; seed += 65537) {
        SCOPED_TRACE(seed);
        int consumed = 0;
        const auto c = drawForSeed(seed, &consumed);
        EXPECT_GE(consumed, 110);
        EXPECT_LE(consumed, 114);
        EXPECT_TRUE(c.mainLinesOn || c.engineOn);
        EXPECT_TRUE(c.pitchOn == 0.0f || c.engineDiffusionOn == 1.0f);
        EXPECT_TRUE(c.engineDiffusionOn == 0.0f || c.engineOn);
        EXPECT_TRUE(c.pitchFeedFromMix == 0.0f || c.pitchOn == 1.0f);
        EXPECT_TRUE(c.pitchLfoOn == 0.0f || c.pitchOn == 1.0f);
        EXPECT_TRUE(contains(multiples, c.modulatorPeriodMultiple));
        EXPECT_TRUE(contains(multiples, c.tapSpacingRatio));
        EXPECT_TRUE(contains(ratios, c.lineLengthRatio));
        EXPECT_TRUE(contains(speeds, c.pitchBaseSpeed[0]) && contains(speeds, c.pitchBaseSpeed[1]));
        for (float coefficient : c.macroCoefficients) {
            EXPECT_GE(coefficient, 0.0f);
            EXPECT_LE(coefficient, 1.0f);
        }
        for (int32_t source : c.sourceIndex) {
            EXPECT_GE(source, 0);
            EXPECT_LE(source, 7);
        }
    }
}
