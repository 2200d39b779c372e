#pragma once

// Bump arena for all delay memory of one processor instance.
//
// Preparation (never the audio thread) hands it one zero-filled heap block
// and carves every record and line out of it in a fixed order; nothing is
// returned piecemeal and the whole block is freed at once. Bytes once handed
// out are never handed out again, so every carved block starts as zeros.
//
// Every request is raised to a multiple of 8 bytes so that records holding
// pointers stay aligned on 64-bit platforms (the processor sizes the arena
// with enough spare for this padding).

#include <cstdint>

namespace ostrane {

struct Memory {
    uint32_t capacity; // bytes in the block; 0 when there is no block
    uint32_t used;     // bytes handed out so far, counted from base; always <= capacity
    uint8_t* base;     // first byte of the block; null when there is no block
};

constexpr uint32_t memory_alignment = 8; // bytes; the pointer alignment of 64-bit platforms

// Hands out the next `bytes` bytes (raised to a multiple of memory_alignment),
// or returns null and leaves the arena unchanged when they do not fit.
inline void* memory_alloc(Memory* memory, uint32_t bytes) noexcept
{
    // Widened so that neither the rounding nor the fit test can wrap around.
    const uint64_t request
        = (static_cast<uint64_t>(bytes) + (memory_alignment - 1)) & ~uint64_t { memory_alignment - 1 };
    if (request > memory->capacity - memory->used)
        return nullptr;
    void* block = memory->base + memory->used;
    memory->used += static_cast<uint32_t>(request);
    return block;
}

} // namespace ostrane
