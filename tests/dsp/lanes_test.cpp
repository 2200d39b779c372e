/*
 * Checks the four-lane float and int vector wrapper one operation at a time: min and max, compares
 * and their sign masks, truncation and int-to-float conversion, bitwise select and and-not,
 * shuffles, partial loads and stores, and arithmetic. The helpers store a vector out to a plain
 * array so results are compared as integers or raw bit patterns, which tells -0 from +0 and keeps
 * NaN payloads visible. Cases pick the inputs where the instruction meaning is easiest to get
 * wrong: NaNs, signed zeros, out-of-range conversions and rounding ties.
 */
#include "ostrane/lanes.h"

#include "float_bits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

// The same cases run in the SSE2 build and in the portable one: both bodies
// passing them is what holds the portable body to the instructions' meaning.

using namespace ostrane;
using testing_support::bitsOf;

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr uint32_t allOnes = 0xffffffffu;

// memcpy reinterprets the bits without breaking aliasing rules, so any pattern, including NaNs
// with payloads, can be built.
float floatOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::array<float, lane_count> floatsOf(Float_Lanes a)
{
    std::array<float, lane_count> values;
    lanes_store(values.data(), a);
    return values;
}

std::array<uint32_t, lane_count> bitsOfLanes(Float_Lanes a)
{
    std::array<uint32_t, lane_count> bits;
    for (int k = 0; k < lane_count; ++k)
        bits[static_cast<size_t>(k)] = bitsOf(floatsOf(a)[static_cast<size_t>(k)]);
    return bits;
}

std::array<int32_t, lane_count> intsOf(Int_Lanes a)
{
    std::array<int32_t, lane_count> values;
    lanes_store(values.data(), a);
    return values;
}

// Comparing bits rather than floats makes -0 differ from +0 and lets a NaN equal itself.
void expectEveryLane(Float_Lanes result, float expected)
{
    for (uint32_t bits : bitsOfLanes(result))
        EXPECT_EQ(bits, bitsOf(expected));
}

} // namespace

// Both operations return the second operand unless the ordered compare picks the first, so NaN in
// either place and equal zeros of opposite sign both yield b: min(NaN, 2) is 2, min(2, NaN) is
// NaN, and min(+0, -0) is -0.
TEST(Lanes, MinimumAndMaximumGiveTheSecondOperandForNaNAndForZerosOfEitherSign)
{
    struct Case {
        const char* name;
        float a, b;
        float minimum, maximum;
    };
    const Case cases[] = {
        { "ordered", 1.0f, 2.0f, 1.0f, 2.0f },
        { "ordered, swapped", 2.0f, 1.0f, 1.0f, 2.0f },
        { "NaN first", nan, 2.0f, 2.0f, 2.0f },
        { "NaN second", 2.0f, nan, nan, nan },
        { "+0 then -0", 0.0f, -0.0f, -0.0f, -0.0f },
        { "-0 then +0", -0.0f, 0.0f, 0.0f, 0.0f },
        { "infinities", -infinity, infinity, -infinity, infinity },
    };
    // Each case runs through all four lanes, to show that no lane differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectEveryLane(lanes_min(lanes_splat(c.a), lanes_splat(c.b)), c.minimum);
        expectEveryLane(lanes_max(lanes_splat(c.a), lanes_splat(c.b)), c.maximum);
    }
}

// A compare that holds sets every bit of its lane; all but not-equal fail on NaN, and -0 equals +0
// because the compare is on values, not bits.
TEST(Lanes, ComparesGiveAllOnesWhereTheyHoldAndOrderedOnesFailForNaN)
{
    using Compare = Float_Lanes (*)(Float_Lanes, Float_Lanes);
    struct Case {
        const char* name;
        Compare compare;
        // whether it holds for (1, 2), (2, 1), (1, 1), (-0, +0), (NaN, 1), (1, NaN)
        bool holds[6];
    };
    const Case cases[] = {
        { "less", lanes_less, { true, false, false, false, false, false } },
        { "less or equal", lanes_less_equal, { true, false, true, true, false, false } },
        { "greater", lanes_greater, { false, true, false, false, false, false } },
        { "greater or equal", lanes_greater_equal, { false, true, true, true, false, false } },
        { "equal", lanes_equal, { false, false, true, true, false, false } },
        { "not equal", lanes_not_equal, { true, true, false, false, true, true } },
    };
    // Lane k of a against b is the k-th pair in the holds table, so one call covers the first four
    // columns.
    const Float_Lanes a = lanes_set(1.0f, 2.0f, 1.0f, -0.0f);
    const Float_Lanes b = lanes_set(2.0f, 1.0f, 1.0f, 0.0f);
    // Only lanes 0 and 1 of this pair are read: lane 0 compares NaN with 1 and lane 1 compares 1
    // with NaN.
    const Float_Lanes nanFirst = lanes_set(nan, 1.0f, 0.0f, 0.0f);
    const Float_Lanes nanSecond = lanes_set(1.0f, nan, 0.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ordered = bitsOfLanes(c.compare(a, b));
        for (int k = 0; k < lane_count; ++k)
            EXPECT_EQ(ordered[static_cast<size_t>(k)], c.holds[k] ? allOnes : 0u) << "lane " << k;
        EXPECT_EQ(bitsOfLanes(c.compare(nanFirst, nanSecond))[0], c.holds[4] ? allOnes : 0u) << "NaN first";
        EXPECT_EQ(bitsOfLanes(c.compare(nanFirst, nanSecond))[1], c.holds[5] ? allOnes : 0u) << "NaN second";
        // Bit k of the mask is lane k's sign bit, so "less" gives 1 and "less or equal" gives 1 |
        // 4 | 8 = 13.
        EXPECT_EQ(lanes_mask_bits(c.compare(a, b)),
            (c.holds[0] ? 1 : 0) | (c.holds[1] ? 2 : 0) | (c.holds[2] ? 4 : 0) | (c.holds[3] ? 8 : 0));
    }
}

// The int lanes are compared as signed and added with two's-complement wrap: INT32_MAX + 1 gives
// INT32_MIN, INT32_MIN - 1 gives INT32_MAX, and INT32_MIN < 1 holds, giving mask bits 0 and 3.
TEST(Lanes, IntComparesAreSignedAndIntArithmeticWraps)
{
    const Int_Lanes a = lanes_set(-1, INT32_MAX, 5, INT32_MIN);
    const Int_Lanes b = lanes_set(0, 1, 5, 1);
    EXPECT_EQ(intsOf(lanes_less(a, b)), (std::array<int32_t, 4> { -1, 0, 0, -1 }));
    EXPECT_EQ(intsOf(lanes_greater(a, b)), (std::array<int32_t, 4> { 0, -1, 0, 0 }));
    EXPECT_EQ(intsOf(lanes_equal(a, b)), (std::array<int32_t, 4> { 0, 0, -1, 0 }));
    EXPECT_EQ(intsOf(a + b), (std::array<int32_t, 4> { -1, INT32_MIN, 10, INT32_MIN + 1 }));
    EXPECT_EQ(intsOf(a - b), (std::array<int32_t, 4> { -1, INT32_MAX - 1, 0, INT32_MAX }));
    EXPECT_EQ(lanes_mask_bits(lanes_less(a, b)), 0b1001);
}

// Every value whose truncation is outside the int32 range, and NaN, produces INT32_MIN;
// -2147483648 fits exactly, while 2147483648 and the next float below -2^31, -2147483904, do not.
TEST(Lanes, TruncationRoundsTowardZeroAndGivesTheLowestIntOutsideTheRange)
{
    struct Case {
        float value;
        int32_t expected;
    };
    const Case cases[] = {
        { 2.75f, 2 },
        { -2.75f, -2 },
        { -0.5f, 0 },
        { -0.0f, 0 },
        { 2147483520.0f, 2147483520 },
        { -2147483648.0f, INT32_MIN },
        { 2147483648.0f, INT32_MIN },
        { -2147483904.0f, INT32_MIN },
        { infinity, INT32_MIN },
        { -infinity, INT32_MIN },
        { nan, INT32_MIN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        for (int32_t value : intsOf(lanes_truncate(lanes_splat(c.value))))
            EXPECT_EQ(value, c.expected);
    }
}

// Above 2^24 not every int is a float: 16777217 lies halfway between 16777216 and 16777218 and
// goes to the even 16777216, 16777219 lies halfway between 16777218 and 16777220 and goes to
// 16777220, and INT32_MAX rounds up to 2^31.
TEST(Lanes, IntsConvertToTheNearestFloatTiesToEven)
{
    const Int_Lanes values = lanes_set(16777217, 16777219, -16777217, INT32_MAX);
    EXPECT_EQ(floatsOf(lanes_to_floats(values)),
        (std::array<float, 4> { 16777216.0f, 16777220.0f, -16777216.0f, 2147483648.0f }));
}

TEST(Lanes, BitwiseOperationsWorkOnTheBitsWhateverTheyHold)
{
    // Masks that are not whole lanes, and values that are NaN or -0: every
    // bit is taken from one side or the other.
    const Float_Lanes mask = lanes_set(floatOf(allOnes), 0.0f, floatOf(0x8000ffffu), floatOf(0x7fff0000u));
    const Float_Lanes set = lanes_set(nan, -0.0f, floatOf(0x12345678u), floatOf(0xffffffffu));
    const Float_Lanes clear = lanes_set(1.0f, 3.0f, floatOf(0xedcba987u), floatOf(0u));
    EXPECT_EQ(bitsOfLanes(lanes_select(mask, set, clear)),
        (std::array<uint32_t, 4> { bitsOf(nan), bitsOf(3.0f), 0x6dcb5678u, 0x7fff0000u }));
    // And-not inverts its first operand: lane 2 is ~0x8000ffff & 0x12345678 = 0x7fff0000 &
    // 0x12345678 = 0x12340000.
    EXPECT_EQ(
        bitsOfLanes(lanes_and_not(mask, set)), (std::array<uint32_t, 4> { 0u, 0x80000000u, 0x12340000u, 0x8000ffffu }));
    EXPECT_EQ(bitsOfLanes(mask ^ set),
        (std::array<uint32_t, 4> { bitsOf(nan) ^ allOnes, 0x80000000u, 0x9234a987u, 0x8000ffffu }));

    const Int_Lanes intMask = lanes_set(-1, 0, 0x0000ffff, INT32_MIN);
    const Int_Lanes ints = lanes_set(7, 8, 0x12345678, -1);
    EXPECT_EQ(
        intsOf(lanes_select(intMask, ints, lanes_splat(3))), (std::array<int32_t, 4> { 7, 3, 0x5678, INT32_MIN + 3 }));
    // A mask reinterpreted as floats must select the same int bits, so the float-typed overload
    // also works purely on bits.
    EXPECT_EQ(intsOf(lanes_select(lanes_as_floats(intMask), ints, lanes_splat(3))),
        (std::array<int32_t, 4> { 7, 3, 0x5678, INT32_MIN + 3 }));
}

TEST(Lanes, MagnitudeClearsOnlyTheSign)
{
    // Lane 2 is a NaN with its sign set; only the top bit is cleared, keeping the payload as
    // 0x7fc00001.
    const Float_Lanes values = lanes_set(-0.0f, -infinity, floatOf(0xffc00001u), -1.5f);
    EXPECT_EQ(bitsOfLanes(lanes_magnitude(values)),
        (std::array<uint32_t, 4> { 0u, bitsOf(infinity), 0x7fc00001u, bitsOf(1.5f) }));
}

TEST(Lanes, ShufflesPickTheLanesTheyName)
{
    const Float_Lanes a = lanes_set(0.0f, 1.0f, 2.0f, 3.0f);
    const Float_Lanes b = lanes_set(10.0f, 11.0f, 12.0f, 13.0f);
    using Four = std::array<float, 4>;
    // The first two indices pick from a and the last two from b, giving a[3], a[0], b[2], b[1].
    EXPECT_EQ(floatsOf(lanes_shuffle<3, 0, 2, 1>(a, b)), (Four { 3.0f, 0.0f, 12.0f, 11.0f }));
    EXPECT_EQ(floatsOf(lanes_even(a, b)), (Four { 0.0f, 2.0f, 10.0f, 12.0f }));
    EXPECT_EQ(floatsOf(lanes_interleave_low(a, b)), (Four { 0.0f, 10.0f, 1.0f, 11.0f }));
    EXPECT_EQ(floatsOf(lanes_interleave_high(a, b)), (Four { 2.0f, 12.0f, 3.0f, 13.0f }));
    EXPECT_EQ(floatsOf(lanes_broadcast<2>(a)), (Four { 2.0f, 2.0f, 2.0f, 2.0f }));
    EXPECT_EQ(lanes_get<0>(b), 10.0f);
    EXPECT_EQ(lanes_get<3>(b), 13.0f);
}

TEST(Lanes, PairLoadsAndStoresTouchTwoFloatsOnly)
{
    const float source[4] = { 1.0f, -2.0f, 99.0f, 99.0f };
    // The upper two lanes come back zero even though source holds further values, so the load
    // reads two floats.
    EXPECT_EQ(floatsOf(lanes_load_pair(source)), (std::array<float, 4> { 1.0f, -2.0f, 0.0f, 0.0f }));

    float pair[3] = { 0.0f, 0.0f, 5.0f };
    lanes_store_pair(pair, lanes_set(7.0f, 8.0f, 9.0f, 10.0f));
    EXPECT_EQ(pair[0], 7.0f);
    EXPECT_EQ(pair[1], 8.0f);
    EXPECT_EQ(pair[2], 5.0f);

    float first[2] = { 0.0f, 5.0f };
    // Only lane 0 is written; first[1] keeps its 5.
    lanes_store_first(first, lanes_set(7.0f, 8.0f, 9.0f, 10.0f));
    EXPECT_EQ(first[0], 7.0f);
    EXPECT_EQ(first[1], 5.0f);
}

// At 2^24 floats are 2 apart, so 16777216 + 1 rounds back to 16777216 while 16777216 - 1 is exact;
// -1 times +0 and 1 times -0 both give -0, and -1 / +0 and 1 / -0 both give -infinity.
TEST(Lanes, ArithmeticIsTheScalarOperationInEachLane)
{
    // Each lane rounds on its own: a sum that rounds in one lane is exact in
    // the next, and the quotient keeps IEEE's signed zero and infinity.
    const Float_Lanes a = lanes_set(16777216.0f, 0.1f, -1.0f, 1.0f);
    const Float_Lanes b = lanes_set(1.0f, 0.2f, 0.0f, -0.0f);
    using Four = std::array<float, 4>;
    EXPECT_EQ(floatsOf(a + b), (Four { 16777216.0f, 0.1f + 0.2f, -1.0f, 1.0f }));
    EXPECT_EQ(floatsOf(a - b), (Four { 16777215.0f, 0.1f - 0.2f, -1.0f, 1.0f }));
    EXPECT_EQ(bitsOfLanes(a * b),
        (std::array<uint32_t, 4> { bitsOf(16777216.0f), bitsOf(0.1f * 0.2f), bitsOf(-0.0f), bitsOf(-0.0f) }));
    EXPECT_EQ(floatsOf(a / b), (Four { 16777216.0f, 0.1f / 0.2f, -infinity, -infinity }));
}
