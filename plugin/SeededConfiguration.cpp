/*
 * Turns a seed index into a whole configuration by drawing from one PCG32 generator in a fixed
 * order. Draw wraps the generator and counts its outputs, and drawSeededConfiguration maps each
 * output onto one field, directly or through the small tables of multiples, ratios and speeds.
 * Some draws depend on fields drawn earlier, so the number of outputs used varies from seed to
 * seed.
 */
#include "SeededConfiguration.h"

#include "ostrane/pcg32.h"

namespace {

constexpr float multipleTable[6] = { 4.0f, 6.0f, 8.0f, 12.0f, 16.0f, 32.0f };
constexpr float ratioTable[4] = { 1.61803f, 1.4142135f, 1.5f, 1.05f };
constexpr float speedTable[6] = { -2.0f, -1.0f, -0.5f, 0.5f, 1.0f, 2.0f };

// The forms a drawn value takes. Each consumes exactly one generator output;
// skipping or adding one would shift every later value of the configuration.
class Draw
{
public:
    explicit Draw(int32_t seedIndex) noexcept
    {
        // The seed index becomes the generator's seed on one fixed stream, so each index gives one
        // repeatable sequence.
        ostrane::pcg32_seed(&generator, static_cast<uint64_t>(seedIndex), ostrane::pcg32_stream);
    }

    // Takes bit 9 of the output rather than bit 0.
    bool bit() noexcept { return ((next() >> 9) & 1u) != 0; }
    float flag() noexcept { return bit() ? 1.0f : 0.0f; }
    // Results 0 to 5, matching the six-entry tables.
    int32_t mod6() noexcept { return static_cast<int32_t>(next() % 6u); }
    // Results 0 to 3, used for the four-entry ratio table and the filter mode.
    int32_t and3() noexcept { return static_cast<int32_t>(next() & 3u); }
    // Results 0 to 7, one of the eight source values.
    int32_t and7() noexcept { return static_cast<int32_t>(next() & 7u); }

    // The output rounded to float first, so the top outputs give exactly 1.
    float unit() noexcept { return static_cast<float>(next()) * 0x1p-32f; }

    int consumed = 0;

private:
    uint32_t next() noexcept
    {
        ++consumed;
        return ostrane::pcg32_next(&generator);
    }

    ostrane::Pcg32 generator {};
};

} // namespace

int32_t seedIndexOf(int32_t seed, int32_t lowestSeed) noexcept
{
    // Example: with the lowest seed −8388608, seed 0 gives index 8388609.
    return seed - lowestSeed + 1;
}

int drawSeededConfiguration(int32_t seedIndex, SeededConfiguration& c) noexcept
{
    Draw draw(seedIndex);

    c.xModulationOn = draw.flag();
    c.xModulator = draw.mod6();
    c.yModulationOn = draw.flag();
    c.yModulator = draw.mod6();
    c.macroSineShaping = draw.bit();
    c.modulatorPeriodMultiple = multipleTable[draw.mod6()];
    c.mainLinesOn = draw.bit();
    c.lineLengthRatio = ratioTable[draw.and3()];
    // Draws only when the main lines are on; otherwise 0 without consuming an output.
    c.lineCrossRouting = c.mainLinesOn ? draw.flag() : 0.0f;
    c.lineModulator = draw.mod6();
    c.tapSpacingRatio = multipleTable[draw.mod6()];
    // At least one of the main lines and the engine is always heard.
    c.engineOn = c.mainLinesOn ? draw.bit() : true;
    c.householderOn = draw.flag();
    c.engineDiffusionOn = c.engineOn ? draw.flag() : 0.0f;
    c.tapLfoOn = draw.flag();
    c.filterMode = draw.and3();
    c.cutoffModulationOn = draw.bit();
    c.cutoffModulator = draw.mod6();
    // These two draw only when the previous flag is 1, so they change the count.
    c.pitchOn = c.engineDiffusionOn == 1.0f ? draw.flag() : 0.0f;
    c.pitchFeedFromMix = c.pitchOn == 1.0f ? draw.flag() : 0.0f;
    // Always consumes an output, even when pitch is off; the product then gives 0.
    c.pitchLfoOn = draw.flag() * c.pitchOn;
    c.pitchBaseSpeed[0] = speedTable[draw.mod6()];
    c.pitchBaseSpeed[1] = speedTable[draw.mod6()];
    c.tremoloOn = draw.bit();
    c.tremoloModulator[0] = draw.mod6();
    c.tremoloModulator[1] = draw.mod6();
    for (auto& coefficient : c.macroCoefficients)
        coefficient = draw.unit();
    for (auto& modulator : c.macroModulator)
        modulator = draw.mod6();
    for (int j = 0; j < 24; ++j) {
        c.sourceIndex[j] = draw.and7();
        c.sourceInverted[j] = draw.bit();
    }
    return draw.consumed;
}
