/*
 * Replays the seed's hidden configuration one generator output at a time. A PCG32 generator,
 * seeded with the seed index on the library's stream, sits inside Draw, which counts the outputs
 * and turns each one into a bit, a flag, an index or a unit float. drawReferenceConfiguration
 * reads the fields in a fixed order. Some draws are taken only when an earlier field allows them,
 * so the number of outputs consumed depends on the seed.
 */
#include "ReferenceConfiguration.h"

#include "ostrane/pcg32.h"

namespace {

// The draw's value tables, restated rather than shared with the processor on
// purpose: a changed entry there fails the comparison.
constexpr float multipleTable[6] = { 4.0f, 6.0f, 8.0f, 12.0f, 16.0f, 32.0f };
constexpr float ratioTable[4] = { 1.61803f, 1.4142135f, 1.5f, 1.05f };
constexpr float speedTable[6] = { -2.0f, -1.0f, -0.5f, 0.5f, 1.0f, 2.0f };

// One generator output per call, in each of the forms the draw uses.
struct Draw {
    ostrane::Pcg32 generator;
    int32_t count = 0;

    uint32_t next()
    {
        ++count;
        return ostrane::pcg32_next(&generator);
    }
    // The bit is taken from bit 9 of the output, not from the lowest bit.
    bool bit() { return ((next() >> 9) & 1u) != 0; }
    float flag() { return bit() ? 1.0f : 0.0f; }
    uint32_t mod6() { return next() % 6u; }
    uint32_t and3() { return next() & 3u; }
    uint32_t and7() { return next() & 7u; }
    // The float conversion rounds to nearest first, so outputs near 2^32 give 1.
    float unit() { return static_cast<float>(next()) * 0x1p-32f; }
};

} // namespace

ReferenceConfiguration drawReferenceConfiguration(int32_t seedIndex)
{
    Draw draw;
    ostrane::pcg32_seed(&draw.generator, static_cast<uint64_t>(seedIndex), ostrane::pcg32_stream);

    ReferenceConfiguration c;
    c.xModulationOn = draw.flag();
    c.xModulator = static_cast<int32_t>(draw.mod6());
    c.yModulationOn = draw.flag();
    c.yModulator = static_cast<int32_t>(draw.mod6());
    c.macroSineShaping = draw.bit();
    c.modulatorPeriodMultiple = multipleTable[draw.mod6()];
    c.mainLinesOn = draw.bit();
    c.lineLengthRatio = ratioTable[draw.and3()];
    // Cross routing and engineOn are drawn only when the main lines are on. When they are off,
    // neither output is consumed and every later field shifts to an earlier output. A seed without
    // main lines always has its engine on.
    c.lineCrossRouting = c.mainLinesOn ? draw.flag() : 0.0f;
    c.lineModulator = static_cast<int32_t>(draw.mod6());
    c.tapSpacingRatio = multipleTable[draw.mod6()];
    c.engineOn = c.mainLinesOn ? draw.bit() : true;
    c.householderOn = draw.flag();
    c.engineDiffusionOn = c.engineOn ? draw.flag() : 0.0f;
    c.tapLfoOn = draw.flag();
    c.filterMode = static_cast<int32_t>(draw.and3());
    c.cutoffModulationOn = draw.bit();
    c.cutoffModulator = static_cast<int32_t>(draw.mod6());
    // The pitch flags form a chain: pitch can only be on when diffusion is on, and feeding from
    // the mix can only be on when pitch is on. The pitch LFO flag is always drawn and is then
    // zeroed by pitchOn.
    c.pitchOn = c.engineDiffusionOn == 1.0f ? draw.flag() : 0.0f;
    c.pitchFeedFromMix = c.pitchOn == 1.0f ? draw.flag() : 0.0f;
    c.pitchLfoOn = draw.flag() * c.pitchOn;
    c.pitchBaseSpeed[0] = speedTable[draw.mod6()];
    c.pitchBaseSpeed[1] = speedTable[draw.mod6()];
    c.tremoloOn = draw.bit();
    c.tremoloModulator[0] = static_cast<int32_t>(draw.mod6());
    c.tremoloModulator[1] = static_cast<int32_t>(draw.mod6());
    for (float& coefficient : c.macroCoefficients)
        coefficient = draw.unit();
    for (int32_t& modulator : c.macroModulator)
        modulator = static_cast<int32_t>(draw.mod6());
    // The reference engine reads only the first 19 source slots, but all 24 are drawn so that the
    // output count matches.
    for (int j = 0; j < 24; ++j) {
        c.sourceIndex[j] = static_cast<int32_t>(draw.and7());
        c.sourceInverted[j] = draw.bit();
    }
    // 109 outputs are taken unconditionally, and engineDiffusionOn is always drawn when the main
    // lines are off. The count therefore runs from 110 up to 114, the maximum when every
    // conditional draw happens.
    c.outputsConsumed = draw.count;
    return c;
}
