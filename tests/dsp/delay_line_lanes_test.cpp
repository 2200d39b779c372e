#include "ostrane/delay_line_lanes.h"

#include "test_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using ostrane::Delay_Line;
using ostrane::Delay_Line_Lanes;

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
    // Writes and exchanges alternate in runs, over several turns of every ring.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    EightLines eight(5);
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE(n);
        float samples[8];
        float expectedReplaced[8];
        for (int k = 0; k < 8; ++k) {
            samples[k] = sample(random);
            Delay_Line* twin = eight.twins[k];
            expectedReplaced[k] = twin->data[twin->write_index];
            ostrane::delay_line_write(twin, samples[k]);
        }
        if ((n / 7) % 2 == 0) {
            ostrane::delay_line_lanes_write(&eight.rings, samples);
        } else {
            float replaced[8];
            ostrane::delay_line_lanes_exchange(&eight.rings, samples, replaced);
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ(replaced[k], expectedReplaced[k]) << "lane " << k;
        }
        for (int k = 0; k < 8; ++k) {
            ASSERT_EQ(eight.rings.write_index[k], eight.twins[k]->write_index) << "lane " << k;
            for (int32_t i = 0; i < EightLines::sizes[k]; ++i)
                ASSERT_EQ(eight.lanes[k]->data[i], eight.twins[k]->data[i]) << "lane " << k << " slot " << i;
        }
    }
}
