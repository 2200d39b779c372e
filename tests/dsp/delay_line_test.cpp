/*
 * Tests the delay-line helpers: folding an index into a ring, turning a float sample count into a
 * line length, carving lines from a caller-owned Memory arena, and the write that stores one
 * sample and steps the write index round the ring. Because each test supplies its own block, it
 * can check exactly where each line lands and how far the arena's used count moves, including on
 * refusal.
 */
#include "ostrane/delay_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using ostrane::Delay_Line;
using ostrane::delay_line_create;
using ostrane::Memory;

TEST(WrapIndex, FoldsByWholeTurnsOfTheRing)
{
    struct Case {
        int32_t index, n, expected;
    };
    // Each expected value is the index brought into [0, n) by adding or removing whole multiples
    // of n, so -21 in 10 becomes -21 + 30 = 9, and a ring of size 1 folds every index to 0.
    const Case cases[] = {
        { -1, 10, 9 },
        { 10, 10, 0 },
        { 23, 10, 3 }, // 2n + 3
        { -21, 10, 9 },
        { 0, 10, 0 },
        { 9, 10, 9 },
        { 5, 1, 0 },
        { -5, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.index << " in " << c.n);
        EXPECT_EQ(ostrane::wrap_index(c.index, c.n), c.expected);
    }
}

TEST(SampleCount, TruncatesAndRefusesWhatNoLineCouldHold)
{
    struct Case {
        float samples;
        int32_t expected;
    };
    // A count keeps only its whole part, and zero marks a count that cannot be a length: anything
    // below 1, negatives, NaN, infinity, and 2147483648 (2^31), which is past INT32_MAX;
    // 2147483520 is the largest float below 2^31 and still passes.
    const Case cases[] = {
        { 9600.0001f, 9600 },
        { 1.0f, 1 },
        { 1.9999999f, 1 },
        { 0.99999994f, 0 },
        { -3.0f, 0 },
        { 2147483520.0f, 2147483520 },
        { 2147483648.0f, 0 },
        { std::numeric_limits<float>::infinity(), 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(ostrane::truncate_sample_count(c.samples), c.expected);
    }
}

TEST(DelayLine, FreshLinesAreZeroAndFollowEachOther)
{
    std::vector<uint8_t> block(1024, 0);
    // Capacity 1024 bytes, nothing used yet, carved from the vector's storage.
    Memory memory { 1024, 0, block.data() };
    Delay_Line* first = delay_line_create(&memory, 5);
    Delay_Line* second = delay_line_create(&memory, 7);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    for (auto [line, n] : { std::pair { first, 5 }, std::pair { second, 7 } }) {
        EXPECT_EQ(line->length, n);
        EXPECT_EQ(line->size, n);
        EXPECT_EQ(line->write_index, 0);
        // The samples sit directly after the header in the same carve, so one allocation serves
        // both.
        EXPECT_EQ(static_cast<void*>(line->data), static_cast<void*>(line + 1));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(line->data[i], 0.0f);
    }
    // Header plus samples, raised to whole 8-byte units, with nothing between.
    const auto firstBytes = (sizeof(Delay_Line) + 5 * sizeof(float) + 7) / 8 * 8;
    // With the 24-byte header noted below, the first line takes 24 + 20 = 44 bytes, rounded to 48,
    // and the second 24 + 28 = 52, rounded to 56, so used ends at 104.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(second), block.data() + firstBytes);
    EXPECT_EQ(memory.used, firstBytes + (sizeof(Delay_Line) + 7 * sizeof(float) + 7) / 8 * 8);
}

TEST(DelayLine, FailedCarveReturnsNullAndTouchesNothing)
{
    // The arena claims only the first 64 bytes; the rest is a guard band.
    std::vector<uint8_t> block(256, 0x5a);
    Memory memory { 64, 0, block.data() };
    // Eleven samples need 24 + 44 = 68 bytes, more than the 64 on offer; zero, negative and
    // INT32_MAX lengths are refused before any carving.
    for (int32_t n : { 11, 0, -1, std::numeric_limits<int32_t>::max() }) {
        SCOPED_TRACE(n);
        EXPECT_EQ(delay_line_create(&memory, n), nullptr);
        EXPECT_EQ(memory.used, 0u);
    }
    // Failed creates must not have written even inside the claimed 64 bytes, so the fill pattern
    // survives everywhere.
    for (uint8_t byte : block)
        ASSERT_EQ(byte, 0x5a);
    // Since the refusals left used at 0, the whole 64 bytes are still free.
    EXPECT_NE(delay_line_create(&memory, 10), nullptr); // 24 + 40 bytes: an exact fit
}

TEST(DelayLine, WriteStoresAndAdvancesAroundTheRing)
{
    std::vector<uint8_t> block(256, 0);
    Memory memory { 256, 0, block.data() };
    Delay_Line* line = delay_line_create(&memory, 3);
    ASSERT_NE(line, nullptr);
    // On a ring of 3 the index runs 1, 2, 0, 1, so the fourth write lands in slot 0 and replaces
    // the 1.0 stored there first.
    const int32_t expectedIndex[] = { 1, 2, 0, 1 };
    for (int i = 0; i < 4; ++i) {
        ostrane::delay_line_write(line, static_cast<float>(i + 1));
        EXPECT_EQ(line->write_index, expectedIndex[i]);
    }
    EXPECT_EQ(line->data[0], 4.0f);
    EXPECT_EQ(line->data[1], 2.0f);
    EXPECT_EQ(line->data[2], 3.0f);
}
