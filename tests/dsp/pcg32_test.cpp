/*
 * Checks the PCG32 generator's seeding and draws: two fixed seeds must reproduce their stored
 * state and output sequences, and for any seed and stream the seeded state must match a closed
 * form. Seeding sets an odd increment from the stream and then the state, and every pcg32_next
 * draw advances that state.
 */
#include "ostrane/pcg32.h"

#include <gtest/gtest.h>

#include <cstdint>

using ostrane::Pcg32;

TEST(Pcg32, KnownSeedsGiveTheirReferenceSequences)
{
    struct Case {
        const char* use;
        uint64_t initialState;
        uint64_t seededState;
        uint32_t outputs[6];
        int count;
    };
    const Case cases[] = {
        { "configuration of seed 0", 8388609u, 0x09dd36367ebca5c3u,
            { 0x1dd34413u, 0x2cb06d9fu, 0xe9235eeeu, 0xc972694du, 0x3792c80bu, 0xbca3b469u }, 6 },
        { "level bars", 12347u, 0x5390bc1649f3e5f5u, { 0x931c8547u, 0xc7f00d4eu, 0xe911c4acu, 0x64664874u }, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use);
        Pcg32 rng {};
        ostrane::pcg32_seed(&rng, c.initialState, ostrane::pcg32_stream);
        // The increment is 2 × stream + 1, so 109 corresponds to stream 54.
        EXPECT_EQ(rng.increment, 109u);
        EXPECT_EQ(rng.state, c.seededState);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(ostrane::pcg32_next(&rng), c.outputs[i]) << "draw " << i;
    }
}

// Seeding steps from a zero state, adds the initial value and steps again, which folds into one
// multiply-add.
TEST(Pcg32, SeededStateIsTheClosedFormOfTheTwoSteps)
{
    // (initial + increment) * M + increment, modulo 2^64.
    for (uint64_t initial : { 0ull, 1ull, 16777217ull, 0xffffffffffffffffull }) {
        for (uint64_t stream : { 0ull, 54ull, 0x7fffffffffffffffull }) {
            Pcg32 rng {};
            ostrane::pcg32_seed(&rng, initial, stream);
            // Shifting the stream left and setting the low bit keeps the increment odd; stream
            // 0x7fffffffffffffff gives the all-ones increment.
            const uint64_t increment = stream * 2u + 1u;
            EXPECT_EQ(rng.state, (initial + increment) * ostrane::pcg32_multiplier + increment);
        }
    }
}
