#include "SeededConfiguration.h"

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

// Member by member, so that a failure names the members that differ.
void expectSameConfiguration(const SeededConfiguration& c, const SeededConfiguration& expected)
{
    EXPECT_EQ(c.xModulationOn, expected.xModulationOn);
    EXPECT_EQ(c.xModulator, expected.xModulator);
    EXPECT_EQ(c.yModulationOn, expected.yModulationOn);
    EXPECT_EQ(c.yModulator, expected.yModulator);
    EXPECT_EQ(c.macroSineShaping, expected.macroSineShaping);
    EXPECT_EQ(c.modulatorPeriodMultiple, expected.modulatorPeriodMultiple);
    EXPECT_EQ(c.mainLinesOn, expected.mainLinesOn);
    EXPECT_EQ(c.lineLengthRatio, expected.lineLengthRatio);
    EXPECT_EQ(c.lineCrossRouting, expected.lineCrossRouting);
    EXPECT_EQ(c.lineModulator, expected.lineModulator);
    EXPECT_EQ(c.engineOn, expected.engineOn);
    EXPECT_EQ(c.tapSpacingRatio, expected.tapSpacingRatio);
    EXPECT_EQ(c.engineDiffusionOn, expected.engineDiffusionOn);
    EXPECT_EQ(c.tapLfoOn, expected.tapLfoOn);
    EXPECT_EQ(c.householderOn, expected.householderOn);
    EXPECT_EQ(c.filterMode, expected.filterMode);
    EXPECT_EQ(c.cutoffModulationOn, expected.cutoffModulationOn);
    EXPECT_EQ(c.cutoffModulator, expected.cutoffModulator);
    EXPECT_EQ(c.pitchOn, expected.pitchOn);
    EXPECT_EQ(c.pitchFeedFromMix, expected.pitchFeedFromMix);
    EXPECT_EQ(c.pitchLfoOn, expected.pitchLfoOn);
    EXPECT_EQ(asVector(c.pitchBaseSpeed), asVector(expected.pitchBaseSpeed));
    EXPECT_EQ(c.tremoloOn, expected.tremoloOn);
    EXPECT_EQ(asVector(c.tremoloModulator), asVector(expected.tremoloModulator));
    EXPECT_EQ(asVector(c.macroCoefficients), asVector(expected.macroCoefficients));
    EXPECT_EQ(asVector(c.macroModulator), asVector(expected.macroModulator));
    EXPECT_EQ(asVector(c.sourceIndex), asVector(expected.sourceIndex));
    EXPECT_EQ(asVector(c.sourceInverted), asVector(expected.sourceInverted));
}

} // namespace

TEST(SeededConfiguration, SeedIndexRunsFromOneToTheFullRange)
{
    EXPECT_EQ(seedIndexOf(-8388608, lowestSeed), 1);
    EXPECT_EQ(seedIndexOf(0, lowestSeed), 8388609);
    EXPECT_EQ(seedIndexOf(8388608, lowestSeed), 16777217);
}

// Known configurations of known seeds, each member pinned: a reordered,
// skipped or added draw moves the values of every member after it. The
// number of outputs a draw consumes shows that a draw left out for a switched
// off section takes none.
TEST(SeededConfiguration, KnownSeedsDrawTheirKnownConfigurations)
{
    struct Known {
        const char* what;
        int32_t seed;
        int consumed;
        SeededConfiguration configuration;
    };
    const Known known[] = {
        { "band-pass, engine off", 0, 111,
            { 0.0f, 5, 1.0f, 5, false, 12.0f,      // X, Y: on, modulator; sine macros; period
                true, 1.5f, 0.0f, 2,               // main lines: on, ratio, crossed, modulator
                false, 8.0f, 0.0f, 0.0f, 0.0f,     // engine: on, spacing, diffusion, LFO, householder
                2, true, 4,                        // filter mode, cutoff modulated by
                0.0f, 0.0f, 0.0f, { -1.0f, 0.5f }, // pitch lines: on, from mix, LFO, speeds
                true, { 1, 4 },                    // tremolo by
                { 0.715381205f, 0.406367064f, 0.260652095f, 0.220340878f, 0.516354859f, 0.348702669f, 0.393552929f,
                    0.473862499f, 0.759723663f, 0.686142385f, 0.711945117f, 0.820176423f, 0.113878734f, 0.593608201f,
                    0.930361807f, 0.070085153f, 0.288551241f, 0.446253151f, 0.369443178f, 0.247801587f, 0.711449444f,
                    0.310680032f, 0.499133974f, 0.966733515f, 0.437115818f, 0.477457076f, 0.997022569f, 0.436772883f,
                    0.038164109f, 0.209908023f, 0.83609122f, 0.585326314f },                    // macro coefficients
                { 3, 1, 0, 5, 3, 0, 5, 1 },                                                     // macro modulators
                { 1, 5, 3, 6, 0, 2, 4, 1, 4, 7, 0, 7, 2, 3, 5, 1, 7, 0, 7, 4, 3, 7, 0, 3 },     // source indices
                { 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1 } } }, // sources inverted
        { "main lines off: their crossing and the engine's switch are not drawn", 1, 110,
            { 1.0f, 5, 1.0f, 2, false, 6.0f,       // X, Y: on, modulator; sine macros; period
                false, 1.61803f, 0.0f, 2,          // main lines: on, ratio, crossed, modulator
                true, 16.0f, 0.0f, 0.0f, 0.0f,     // engine: on, spacing, diffusion, LFO, householder
                0, true, 2,                        // filter mode, cutoff modulated by
                0.0f, 0.0f, 0.0f, { -0.5f, 2.0f }, // pitch lines: on, from mix, LFO, speeds
                true, { 2, 1 },                    // tremolo by
                { 0.805349708f, 0.835862637f, 0.132475123f, 0.1903629f, 0.663196206f, 0.984790504f, 0.548340917f,
                    0.45575574f, 0.175921082f, 0.469883561f, 0.603709877f, 0.0275500771f, 0.680593789f, 0.992568314f,
                    0.124912359f, 0.375254661f, 0.372126251f, 0.959324062f, 0.779399693f, 0.364586562f, 0.247441888f,
                    0.516355395f, 0.796841085f, 0.774464488f, 0.606634676f, 0.703531384f, 0.273495793f, 0.884941638f,
                    0.384596884f, 0.846681237f, 0.609538317f, 0.324237019f },                   // macro coefficients
                { 1, 2, 2, 2, 3, 3, 3, 0 },                                                     // macro modulators
                { 6, 7, 4, 2, 7, 1, 3, 2, 7, 4, 2, 4, 4, 0, 3, 5, 1, 5, 6, 0, 6, 2, 0, 3 },     // source indices
                { 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0 } } }, // sources inverted
        { "every conditional draw taken", 36, 114,
            { 0.0f, 3, 0.0f, 5, false, 4.0f,        // X, Y: on, modulator; sine macros; period
                true, 1.5f, 0.0f, 0,                // main lines: on, ratio, crossed, modulator
                true, 12.0f, 1.0f, 0.0f, 1.0f,      // engine: on, spacing, diffusion, LFO, householder
                0, false, 0,                        // filter mode, cutoff modulated by
                1.0f, 1.0f, 0.0f, { -2.0f, -0.5f }, // pitch lines: on, from mix, LFO, speeds
                false, { 4, 5 },                    // tremolo by
                { 0.461769819f, 0.854785025f, 0.756585836f, 0.774735808f, 0.914082229f, 0.627254367f, 0.342727989f,
                    0.275345951f, 0.431700528f, 0.552918971f, 0.543368757f, 0.280703813f, 0.835214138f, 0.140537024f,
                    0.612999737f, 0.751491308f, 0.89518398f, 0.32956928f, 0.973262966f, 0.163085133f, 0.598201454f,
                    0.656344473f, 0.500668645f, 0.379725456f, 0.517574847f, 0.788834333f, 0.510455251f, 0.178795144f,
                    0.599511743f, 0.595150292f, 0.45952028f, 0.0901847854f },                   // macro coefficients
                { 0, 0, 5, 4, 2, 0, 1, 0 },                                                     // macro modulators
                { 0, 6, 2, 7, 6, 5, 2, 1, 0, 3, 6, 7, 1, 3, 4, 6, 4, 3, 4, 6, 5, 5, 2, 5 },     // source indices
                { 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0 } } }, // sources inverted
        { "the highest seed", 8388608, 113,
            { 0.0f, 3, 0.0f, 4, true, 32.0f,       // X, Y: on, modulator; sine macros; period
                true, 1.61803f, 1.0f, 1,           // main lines: on, ratio, crossed, modulator
                true, 4.0f, 1.0f, 1.0f, 1.0f,      // engine: on, spacing, diffusion, LFO, householder
                0, false, 2,                       // filter mode, cutoff modulated by
                0.0f, 0.0f, 0.0f, { -0.5f, 0.5f }, // pitch lines: on, from mix, LFO, speeds
                false, { 5, 4 },                   // tremolo by
                { 0.726759434f, 0.0394598208f, 0.963716507f, 0.00185848819f, 0.661468565f, 0.293529779f, 0.463657945f,
                    0.00187167339f, 0.759864807f, 0.809787512f, 0.704484046f, 0.173666969f, 0.988656878f, 0.275663912f,
                    0.28699103f, 0.0643842816f, 0.677449286f, 0.774815977f, 0.692158818f, 0.068720594f, 0.733682752f,
                    0.397414356f, 0.66835767f, 0.0174092408f, 0.232242018f, 0.984648108f, 0.799228966f, 0.548600674f,
                    0.16393064f, 0.990230322f, 0.277222753f, 0.827174962f },                    // macro coefficients
                { 2, 1, 0, 5, 4, 2, 3, 1 },                                                     // macro modulators
                { 2, 4, 0, 3, 5, 4, 4, 0, 2, 6, 4, 0, 0, 3, 2, 7, 7, 7, 3, 5, 0, 4, 1, 6 },     // source indices
                { 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0 } } }, // sources inverted
        { "the lowest seed", -8388608, 111,
            { 0.0f, 4, 0.0f, 2, false, 6.0f,       // X, Y: on, modulator; sine macros; period
                true, 1.4142135f, 1.0f, 5,         // main lines: on, ratio, crossed, modulator
                false, 8.0f, 0.0f, 0.0f, 0.0f,     // engine: on, spacing, diffusion, LFO, householder
                2, true, 5,                        // filter mode, cutoff modulated by
                0.0f, 0.0f, 0.0f, { 2.0f, -0.5f }, // pitch lines: on, from mix, LFO, speeds
                false, { 3, 0 },                   // tremolo by
                { 0.0764584839f, 0.316225171f, 0.379626006f, 0.585431933f, 0.476540625f, 0.657111108f, 0.651229739f,
                    0.645305395f, 0.694776773f, 0.877296865f, 0.0743481442f, 0.714992464f, 0.684372485f, 0.306837767f,
                    0.68520385f, 0.426800817f, 0.260220289f, 0.055787053f, 0.24871245f, 0.146941513f, 0.10455516f,
                    0.613572001f, 0.122436412f, 0.989800274f, 0.214014828f, 0.566964567f, 0.225382939f, 0.893241525f,
                    0.144349918f, 0.507933319f, 0.00140182325f, 0.788534164f },                 // macro coefficients
                { 3, 3, 3, 4, 3, 0, 3, 4 },                                                     // macro modulators
                { 5, 4, 1, 5, 6, 3, 3, 0, 7, 1, 4, 7, 1, 2, 3, 0, 3, 6, 5, 7, 5, 7, 7, 5 },     // source indices
                { 1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1 } } }, // sources inverted

    };
    for (const auto& k : known) {
        SCOPED_TRACE(testing::Message() << "seed " << k.seed << ", " << k.what);
        int consumed = 0;
        const auto c = drawForSeed(k.seed, &consumed);
        EXPECT_EQ(consumed, k.consumed);
        expectSameConfiguration(c, k.configuration);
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
