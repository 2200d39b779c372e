#include "ostrane/delay_line_lanes.h"

#include "test_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using ostrane::Delay_Line;
using ostrane::Delay_Line_Lanes;
using ostrane::Delay_Line_Offset_Lanes;

namespace {

// Eight lines bound to one record, beside eight twins of the same sizes that
// are written one at a time with delay_line_write. Sizes 1 and 2 wrap every
// sample or every other one; the others wrap at different moments.
struct EightLines {
    static constexpr int32_t sizes[8] = { 1, 2, 3, 5, 7, 8, 13, 64 };
    TestArena arena { 1u << 14 };
    Delay_Line* lanes[8] = {};
    Delay_Line* twins[8] = {};
    Delay_Line_Lanes rings {};
    Delay_Line_Offset_Lanes exchanged {};

    // Both sets start with their write index at `start` (folded into each ring).
    explicit EightLines(int32_t start)
    {
        for (int k = 0; k < 8; ++k) {
            lanes[k] = ostrane::delay_line_create(&arena.memory, sizes[k]);
            twins[k] = ostrane::delay_line_create(&arena.memory, sizes[k]);
            lanes[k]->write_index = twins[k]->write_index = start % sizes[k];
        }
        ostrane::delay_line_lanes_init(&rings, lanes);
    }

    // Binds the lanes to the record that only exchanges, instead of `rings`.
    void bindForExchange() { ostrane::delay_line_offset_lanes_init(&exchanged, lanes); }

    // The write index lane k of `exchanged` stands for.
    int32_t exchangedWriteIndex(int k) const
    {
        return static_cast<int32_t>(exchanged.origin + exchanged.offset[k] - lanes[k]->data);
    }

    // Writes samples[k] into twin k, returning the sample it replaces.
    void writeTwins(const float* samples, float* replaced)
    {
        for (int k = 0; k < 8; ++k) {
            replaced[k] = twins[k]->data[twins[k]->write_index];
            ostrane::delay_line_write(twins[k], samples[k]);
        }
    }

    void expectSameSamples() const
    {
        for (int k = 0; k < 8; ++k)
            for (int32_t i = 0; i < sizes[k]; ++i)
                ASSERT_EQ(lanes[k]->data[i], twins[k]->data[i]) << "lane " << k << " slot " << i;
    }
};

} // namespace

TEST(DelayLineLanes, BindingTakesOverEachLinesRingAndWriteIndex)
{
    EightLines eight(4);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(eight.rings.data[k], eight.lanes[k]->data);
        EXPECT_EQ(eight.rings.size[k], EightLines::sizes[k]);
        EXPECT_EQ(eight.rings.write_index[k], 4 % EightLines::sizes[k]);
    }
}

TEST(DelayLineLanes, EachLaneWritesAndAdvancesAsItsSingleLine)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    EightLines eight(5);
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE(n);
        float samples[8];
        float replaced[8];
        for (float& value : samples)
            value = sample(random);
        eight.writeTwins(samples, replaced);
        ostrane::delay_line_lanes_write(&eight.rings, samples);
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(eight.rings.write_index[k], eight.twins[k]->write_index) << "lane " << k;
        eight.expectSameSamples();
    }
}

TEST(DelayLineOffsetLanes, EachLaneExchangesAndAdvancesAsItsSingleLine)
{
    // Over several turns of every ring, so that lanes reach their ends alone
    // and together; from write indices part-way round, and from the start.
    for (const int32_t start : { 0, 5, 63 }) {
        SCOPED_TRACE(start);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        EightLines eight(start);
        eight.bindForExchange();
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(eight.exchangedWriteIndex(k), start % EightLines::sizes[k]) << "lane " << k;
        for (int n = 0; n < 300; ++n) {
            SCOPED_TRACE(n);
            float samples[8];
            float expectedReplaced[8];
            float replaced[8];
            for (float& value : samples)
                value = sample(random);
            eight.writeTwins(samples, expectedReplaced);
            ostrane::delay_line_offset_lanes_exchange(&eight.exchanged, samples, replaced);
            for (int k = 0; k < 8; ++k) {
                ASSERT_EQ(replaced[k], expectedReplaced[k]) << "lane " << k;
                ASSERT_EQ(eight.exchangedWriteIndex(k), eight.twins[k]->write_index) << "lane " << k;
            }
            ASSERT_GE(eight.exchanged.steps_left, 1);
            eight.expectSameSamples();
        }
    }
}
