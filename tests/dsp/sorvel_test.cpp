/*
 * Checks the Sorvel stage and the Sorvel_Engine built on it, both by what they carve from a Memory
 * arena and by what they compute. A stage owns eight Delay_Lines. Their outputs pass through a
 * signed shuffle into a halved Hadamard mix, and the stage tests follow one impulse along that
 * path. The engine tests pin the carve order, refusal without stray writes, tap-delay rounding,
 * feedback and reflection into the tap lines, and the clamp of a tap target to its line's length.
 */
#include "ostrane/sorvel.h"

#include "test_arena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using ostrane::Sorvel;
using ostrane::Sorvel_Engine;

namespace {

constexpr uint32_t engineArenaBytes = 4u << 20; // room for the engine up to 96 kHz

uintptr_t addressOf(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

// Rounds up to a multiple of 8, the step every record in these layouts is aligned to: 13 becomes
// 16 and 16 stays 16.
uintptr_t roundedUp(uintptr_t bytes)
{
    return (bytes + 7u) & ~uintptr_t { 7u };
}

// The address just past a line's record and its `size` floats, rounded up to 8, which is where the
// next carve is expected to start.
uintptr_t endOf(const ostrane::Delay_Line* line)
{
    return roundedUp(
        addressOf(line) + sizeof(ostrane::Delay_Line) + sizeof(float) * static_cast<uintptr_t>(line->size));
}

// Parity of the set bits, XOR-ed in one at a time: 6 gives false and 7 gives true. Applied to row
// & column, it gives the sign of that entry of a Sylvester Hadamard matrix.
bool hasOddOnes(int bits)
{
    bool odd = false;
    for (; bits != 0; bits >>= 1)
        odd = odd != ((bits & 1) != 0);
    return odd;
}

// A stage carved from its own arena.
struct SorvelStage : ::testing::Test {
    TestArena arena { 1u << 20 };
    Sorvel stage {};

    void build(float sampleRate, float seconds) { ostrane::sorvel_init(&stage, &arena.memory, sampleRate, seconds); }

    // Takes the vector by value and returns it after sorvel_process has overwritten it in place,
    // so the caller's input is left as it was.
    std::vector<float> step(std::vector<float> vector)
    {
        ostrane::sorvel_process(&stage, vector.data());
        return vector;
    }
};

// An engine at 48 kHz with still controls: no feedback, diffusion, reflection
// or modulation until a test sets them.
struct SorvelEngine : ::testing::Test {
    TestArena arena { engineArenaBytes };
    // Built in the member initialiser, which runs before SetUp, so a null here is caught only by
    // the assertion there.
    Sorvel_Engine* engine = ostrane::sorvel_engine_init(&arena.memory, 48000.0f, 0.2f);

    void SetUp() override { ASSERT_NE(engine, nullptr); }
};

} // namespace

TEST_F(SorvelStage, LineLengthsSpreadOverEachEighthOfTheBaseTime)
{
    struct Case {
        float sampleRate, seconds;
        int32_t lengths[8];
    };
    // Each row fixes the eight line lengths for one rate and base time. Both `size` and `length`
    // must equal them, and each line must start where the previous line's carve ends.
    const Case cases[] = {
        { 48000.0f, 0.025f, { 147, 297, 447, 597, 747, 897, 1047, 1197 } },
        { 48000.0f, 0.05f, { 293, 593, 893, 1193, 1493, 1793, 2093, 2393 } },
        { 48000.0f, 0.1f, { 586, 1186, 1786, 2386, 2986, 3586, 4186, 4786 } },
        { 48000.0f, 0.2f, { 1172, 2372, 3572, 4772, 5972, 7172, 8372, 9572 } },
        { 48000.0f, 0.4f, { 2344, 4744, 7144, 9544, 11944, 14344, 16744, 19144 } },
        { 44100.0f, 0.025f, { 135, 273, 411, 548, 686, 824, 962, 1100 } },
        { 44100.0f, 0.05f, { 270, 545, 821, 1096, 1372, 1648, 1923, 2199 } },
        { 44100.0f, 0.1f, { 539, 1090, 1641, 2192, 2744, 3295, 3846, 4397 } },
        { 44100.0f, 0.2f, { 1077, 2179, 3282, 4384, 5487, 6589, 7692, 8794 } },
        { 44100.0f, 0.4f, { 2153, 4358, 6563, 8768, 10973, 13178, 15383, 17588 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sampleRate << " Hz, " << c.seconds << " s");
        // Only `used` is rewound: these cases never process, so leftover bytes in the block do not
        // matter, and each case lays out its lines from the block's start.
        arena.memory.used = 0;
        build(c.sampleRate, c.seconds);
        for (int i = 0; i < 8; ++i) {
            ASSERT_NE(stage.lines[i], nullptr);
            EXPECT_EQ(stage.lines[i]->size, c.lengths[i]) << "line " << i;
            EXPECT_EQ(stage.lines[i]->length, c.lengths[i]) << "line " << i;
            if (i > 0) {
                EXPECT_EQ(addressOf(stage.lines[i]), endOf(stage.lines[i - 1]));
            }
        }
    }
}

TEST_F(SorvelStage, SinglePrecisionDecidesTheLongestStageAt96kHz)
{
    build(96000.0f, 0.4f);
    EXPECT_EQ(stage.lines[0]->size, 4687); // not twice the 2344 of 48 kHz
}

TEST_F(SorvelStage, ImpulseComesBackAfterLineZeroAsAlternatingHalves)
{
    build(48000.0f, 0.025f);
    const int32_t length = stage.lines[0]->length;
    std::vector<float> in(8, 0.0f);
    in[0] = 1.0f;
    for (int32_t n = 0; n < length; ++n) {
        for (float value : step(n == 0 ? in : std::vector<float>(8, 0.0f)))
            ASSERT_EQ(value, 0.0f) << "step " << n;
    }
    const std::vector<float> out = step(std::vector<float>(8, 0.0f));
    const float shuffled[8] = { 0, 1, 0, 0, 0, 0, 0, 0 };
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(stage.shuffle[j], shuffled[j]);
    // Column 1 of the mix has the signs +, -, +, - down its rows (the parity of row & 1), halved,
    // so 1.0 in slot 1 gives 0.5 and -0.5 alternately.
    EXPECT_EQ(out, (std::vector<float> { 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f }));
}

TEST_F(SorvelStage, EachLineReachesTheMixThroughItsShuffleSlotAndSign)
{
    // Line i lands in shuffle slot `slot` with sign `sign`; the mix then
    // spreads it with the signs of that Hadamard column, halved.
    struct Case {
        int line, slot;
        float sign;
    };
    const Case cases[] = {
        { 0, 1, 1.0f },
        { 1, 0, -1.0f },
        { 2, 2, 1.0f },
        { 3, 6, -1.0f },
        { 4, 3, 1.0f },
        { 5, 5, 1.0f },
        { 6, 7, -1.0f },
        { 7, 4, 1.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The block is zeroed as well as rewound because the previous case's impulse is still in
        // the lines it carved.
        arena.block.assign(arena.block.size(), 0);
        arena.memory.used = 0;
        build(8000.0f, 0.025f);
        std::vector<float> in(8, 0.0f);
        in[static_cast<size_t>(c.line)] = 1.0f;
        step(in);
        // The step at 300 is the first of `length` steps. After length - 1 silent steps more, the
        // next step is the one that emits line `c.line`.
        for (int32_t n = 1; n < stage.lines[c.line]->length; ++n)
            step(std::vector<float>(8, 0.0f));
        const std::vector<float> out = step(std::vector<float>(8, 0.0f));
        for (int row = 0; row < 8; ++row) {
            const float column = hasOddOnes(row & c.slot) ? -1.0f : 1.0f;
            EXPECT_EQ(out[static_cast<size_t>(row)], 0.5f * c.sign * column) << "row " << row;
        }
    }
}

TEST_F(SorvelEngine, SetsUpTapsFromTheSampleRate)
{
    struct Case {
        float sampleRate;
        int32_t tapLength, window;
    };
    // The tap lines hold 0.2 s of samples (48000 x 0.2 = 9600), and the readers' window is a tenth
    // of that.
    const Case cases[] = { { 48000.0f, 9600, 960 }, { 44100.0f, 8820, 882 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sampleRate);
        TestArena rateArena(engineArenaBytes);
        const Sorvel_Engine* built = ostrane::sorvel_engine_init(&rateArena.memory, c.sampleRate, 0.2f);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->sample_rate, c.sampleRate);
        EXPECT_EQ(built->counter, 0u);
        EXPECT_EQ(built->tap_readers.window, c.window);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(built->tap_lines[k]->size, c.tapLength);
            // Each reader points straight into its tap line's storage rather than into a buffer of
            // its own.
            EXPECT_EQ(built->tap_readers.data[k], built->tap_lines[k]->data);
            EXPECT_EQ(built->tap_readers.size[k], c.tapLength);
            EXPECT_EQ(built->tap_readers.read_index[k], 0);
            EXPECT_EQ(built->tap_gains[k], 0.125f);
            EXPECT_EQ(built->tap_out[k], 0.0f);
        }
        EXPECT_EQ(built->tap_norm, std::sqrt(0.5f)); // the eight gains sum to exactly 1
    }
}

TEST_F(SorvelEngine, CarvesRecordStagesTapsAndVectorsInLayoutOrder)
{
    uintptr_t next = addressOf(arena.block.data());
    EXPECT_EQ(addressOf(engine), next);
    // Walks the expected layout from the block's start, rounding each record's end up to 8 and
    // following the stages and their lines in array order.
    next = roundedUp(next + sizeof(Sorvel_Engine));
    for (const Sorvel* stage : engine->stages) {
        EXPECT_EQ(addressOf(stage), next);
        next = roundedUp(next + sizeof(Sorvel));
        for (const ostrane::Delay_Line* line : stage->lines) {
            EXPECT_EQ(addressOf(line), next);
            next = endOf(line);
        }
    }
    EXPECT_EQ(addressOf(engine->tap_out), next);
    // There is no round-up after tap_out: eight floats are 32 bytes, already a multiple of 8.
    next += 8 * sizeof(float);
    for (const ostrane::Delay_Line* line : engine->tap_lines) {
        EXPECT_EQ(addressOf(line), next);
        next = endOf(line);
    }
    EXPECT_EQ(addressOf(engine->input), next);
    EXPECT_EQ(addressOf(engine->work), next + 8 * sizeof(float));
    // The engine's carve ends right after `work`, so `used` is that end minus the block's start.
    EXPECT_EQ(arena.memory.used, next + 16 * sizeof(float) - addressOf(arena.block.data()));
}

TEST_F(SorvelEngine, FailedSetUpReturnsNullAndWritesNothingOutsideItsCarves)
{
    // Read after the fixture built its engine in a fresh arena, so this is exactly what an engine
    // at 48 kHz takes.
    const uint32_t needed = arena.memory.used; // what the fixture's engine took
    struct Case {
        float sampleRate;
        uint32_t capacity;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The first five cases leave too little room at different points of the carve. The rest leave
    // enough room but give a sample rate set-up must refuse.
    const Case cases[] = {
        { 48000.0f, 0 },
        { 48000.0f, sizeof(Sorvel_Engine) - 1 },
        { 48000.0f, sizeof(Sorvel_Engine) + 100 },
        { 48000.0f, needed / 2 },
        { 48000.0f, needed - 8 }, // everything but `work`
        { 0.0f, needed },
        { 4.0f, needed }, // tap lines of no whole sample
        { -48000.0f, needed },
        { nan, needed },
        { infinity, needed },
        { 1.0e12f, needed },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sampleRate << " Hz in " << c.capacity << " bytes");
        // Filled with 0x5a and 64 bytes longer than any capacity here, so a write beyond the
        // claimed region, even beyond the capacity, shows up as a changed byte.
        std::vector<uint8_t> block(needed + 64, 0x5a);
        ostrane::Memory memory { c.capacity, 0, block.data() };
        EXPECT_EQ(ostrane::sorvel_engine_init(&memory, c.sampleRate, 0.2f), nullptr);
        EXPECT_LE(memory.used, memory.capacity);
        // Only bytes from `used` on are checked; what set-up claimed before giving up may have
        // been written.
        for (size_t i = memory.used; i < block.size(); ++i)
            ASSERT_EQ(block[i], 0x5a) << "byte " << i;
    }
}

TEST_F(SorvelEngine, TapDelaysShrinkBySpacingAndWarpRoundingTiesToEven)
{
    struct Case {
        float delaySamples, warp, ratio;
        int32_t delays[8];
    };
    // With warp 0 every tap takes the delay itself rounded to nearest even, whatever the ratio:
    // 1000.7 gives 1001, 2.5 gives 2 and 3.5 gives 4.
    const Case cases[] = {
        { 1000.0f, 1.0f, 4.0f, { 1000, 250, 62, 16, 4, 1, 0, 0 } }, // 62.5 -> 62, 15.625 -> 16
        { 1000.7f, 0.0f, 32.0f, { 1001, 1001, 1001, 1001, 1001, 1001, 1001, 1001 } },
        { 2.5f, 0.0f, 4.0f, { 2, 2, 2, 2, 2, 2, 2, 2 } }, { 3.5f, 0.0f, 8.0f, { 4, 4, 4, 4, 4, 4, 4, 4 } },
        { 12000.0f, 0.5f, 3.0f, { 12000, 6000, 3000, 1500, 750, 375, 188, 94 } }, // 187.5 -> 188, 93.75 -> 94
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.delaySamples << " warp " << c.warp << " ratio " << c.ratio);
        ostrane::sorvel_engine_set_tap_delays(engine, c.delaySamples, c.warp, c.ratio);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(engine->tap_delays[k], c.delays[k]) << "tap " << k;
    }
}

TEST_F(SorvelEngine, FullReflectionTurnsEqualTapsIntoTheirNegatives)
{
    // A full Householder reflection, I - (2/8) times the all-ones matrix, maps eight equal entries
    // of 0.25 to -0.25 each. With feedback 1 and silent input, that is what each tap line must
    // receive.
    engine->householder = 1.0f;
    engine->tap_feedback = 1.0f;
    for (int k = 0; k < 8; ++k)
        engine->tap_out[k] = 0.25f;
    float io[2] = { 0.0f, 0.0f };
    ostrane::sorvel_engine_process(engine, io);
    // A fresh engine writes its first sample into slot 0 of each tap line.
    for (const ostrane::Delay_Line* line : engine->tap_lines)
        EXPECT_EQ(line->data[0], -0.25f);
}

TEST_F(SorvelEngine, WithoutDiffusionEachTapLineGetsItsChannelPlusFeedback)
{
    struct Case {
        const char* layout;
        float io0, io1;
    };
    const Case cases[] = { { "stereo", 0.75f, -0.5f }, { "mono", 0.75f, 0.0f } };
    engine->tap_feedback = 0.5f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        float fedBack[8];
        for (int k = 0; k < 8; ++k) {
            fedBack[k] = engine->tap_out[k] = 0.1f * static_cast<float>(k + 1);
        }
        // The write slot is read before each call because the engine is not rebuilt between cases,
        // and the first case moves it on.
        const int32_t slot = engine->tap_rings.write_index[0];
        float io[2] = { c.io0, c.io1 };
        ostrane::sorvel_engine_process(engine, io);
        for (int k = 0; k < 8; ++k) {
            const float channel = k % 2 == 0 ? c.io0 : c.io1;
            EXPECT_EQ(engine->input[k], channel);
            EXPECT_EQ(engine->work[k], channel);
            // Even taps take channel 0 and odd taps channel 1. For example, tap 3 in stereo
            // expects 0.4 x 0.5 + (-0.5), about -0.3, computed in float exactly as written here.
            EXPECT_EQ(engine->tap_lines[k]->data[slot], fedBack[k] * 0.5f + channel) << "tap " << k;
        }
    }
}

TEST(SorvelEngineOutput, SteadyInputLeavesOnItsOwnSideAtOneOverRootTwo)
{
    // Without diffusion or feedback a steady input fills its side's four tap
    // lines; once they hold nothing else, the four taps of equal gain must
    // sum to the input over the root of two on that side and leave the other
    // side silent.
    struct Case {
        const char* side;
        float left, right;
    };
    const Case cases[] = { { "left", 1.0f, 0.0f }, { "right", 0.0f, 1.0f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        TestArena arena(engineArenaBytes);
        Sorvel_Engine* engine = ostrane::sorvel_engine_init(&arena.memory, 48000.0f, 0.2f);
        ASSERT_NE(engine, nullptr);
        ostrane::sorvel_engine_set_tap_delays(engine, 3000.0f, 0.7f, 4.0f);
        float io[2] = {};
        for (int n = 0; n < 20000; ++n) { // the tap lines hold 9600 samples
            io[0] = c.left;
            io[1] = c.right;
            ostrane::sorvel_engine_process(engine, io);
        }
        const float own = c.left == 1.0f ? io[0] : io[1];
        const float other = c.left == 1.0f ? io[1] : io[0];
        EXPECT_NEAR(own, std::sqrt(0.5f), 1.0e-7f);
        EXPECT_EQ(other, 0.0f);
    }
}

TEST_F(SorvelEngine, TapTargetIsHeldAtTheLengthOfItsLine)
{
    // At 48 kHz the tap lines hold 9600 samples: any longer delay reads as 9600.
    auto render = [](float delaySamples) {
        // Each render builds its own engine and seeds its noise with 3, so two renders see
        // identical input and differ only in the requested delay.
        TestArena ownArena(engineArenaBytes);
        Sorvel_Engine* own = ostrane::sorvel_engine_init(&ownArena.memory, 48000.0f, 0.2f);
        std::vector<float> out;
        std::mt19937 random(3);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (int n = 0; n < 30000; ++n) {
            ostrane::sorvel_engine_set_tap_delays(own, delaySamples, 0.0f, 4.0f);
            own->tap_feedback = 0.3f;
            own->lfo_rate = 1.0f;
            float io[2] = { noise(random), noise(random) };
            ostrane::sorvel_engine_process(own, io);
            out.push_back(io[0]);
            out.push_back(io[1]);
        }
        return out;
    };
    const std::vector<float> atLength = render(9600.0f);
    EXPECT_EQ(render(12000.0f), atLength);
    // The control case: a target 10 samples short must change the output, or the equality above
    // would prove nothing.
    EXPECT_NE(render(9590.0f), atLength);
}
