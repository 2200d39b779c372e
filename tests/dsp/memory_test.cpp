/*
 * Tests memory_alloc, the bump allocator that hands out consecutive blocks from a fixed Memory
 * region and rounds each request up to a multiple of 8. A request that does not fit returns null
 * and leaves used unchanged, including byte counts near 2^32 whose rounding would overflow 32-bit
 * arithmetic.
 */
#include "ostrane/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using ostrane::Memory;
using ostrane::memory_alloc;

namespace {

// 64 bytes of arena.
struct SmallArena {
    std::vector<uint8_t> block = std::vector<uint8_t>(64, 0);
    Memory memory { 64, 0, block.data() };
};

} // namespace

TEST(Arena, HandsOutBlocksBackToBackInEightByteSteps)
{
    SmallArena arena;
    struct Case {
        uint32_t bytes;
        uint32_t offset; // where the block starts
        uint32_t used;   // afterwards
    };
    // Each block starts where the last ended: 12 rounds to 16, 1 rounds to 8, and 0 returns the
    // current position while carving nothing.
    const Case cases[] = {
        { 12, 0, 16 }, // a line header's worth, raised to the next multiple of 8
        { 8, 16, 24 },
        { 1, 24, 32 },
        { 0, 32, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto* result = static_cast<uint8_t*>(memory_alloc(&arena.memory, c.bytes));
        EXPECT_EQ(result, arena.block.data() + c.offset);
        EXPECT_EQ(arena.memory.used, c.used);
    }
}

TEST(Arena, ExactFitSucceedsAndOneByteMoreFailsWithoutCarving)
{
    SmallArena arena;
    ASSERT_NE(memory_alloc(&arena.memory, 40), nullptr);
    // After 40 bytes only 24 remain; 25 rounds up to 32, which does not fit.
    EXPECT_EQ(memory_alloc(&arena.memory, 25), nullptr);
    EXPECT_EQ(arena.memory.used, 40u);
    EXPECT_EQ(memory_alloc(&arena.memory, 24), arena.block.data() + 40);
    EXPECT_EQ(arena.memory.used, arena.memory.capacity);
    EXPECT_EQ(memory_alloc(&arena.memory, 1), nullptr);
    EXPECT_EQ(arena.memory.used, arena.memory.capacity);
}

TEST(Arena, RequestsNearFourGigabytesNeverWrapAround)
{
    SmallArena arena;
    ASSERT_NE(memory_alloc(&arena.memory, 16), nullptr);
    // Rounding up in 32 bits would wrap these to small sizes, such as 0xFFFFFFF9 + 7 = 2^32
    // becoming 0, so each must be refused rather than appearing to fit.
    for (uint32_t bytes : { 0xFFFFFFF0u, 0xFFFFFFF9u, 0xFFFFFFFFu }) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(memory_alloc(&arena.memory, bytes), nullptr);
        EXPECT_EQ(arena.memory.used, 16u);
    }
}

TEST(Arena, EmptyArenaRefusesEveryRequest)
{
    // Zero capacity with no block behind it.
    Memory memory { 0, 0, nullptr };
    for (uint32_t bytes : { 1u, 8u, 4096u }) {
        EXPECT_EQ(memory_alloc(&memory, bytes), nullptr);
        EXPECT_EQ(memory.used, 0u);
    }
}
