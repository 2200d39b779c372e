#pragma once

// Circular delay line carved from the arena, and the index fold shared by
// everything that walks a ring.
//
// A line is a header followed directly by its `size` samples, both carved by
// one request during preparation; the samples start as the arena's zeros.
// On the audio thread each line in use is written exactly once per processed
// sample (delay_line_write). A line lives until its arena's block is freed.

#include "ostrane/memory.h"

#include <cstdint>
#include <new>

namespace ostrane {

struct Delay_Line {
    int32_t length;      // delay in samples; its meaning belongs to the line's user, `size` at creation
    int32_t size;        // samples in the ring, at least 1, fixed for the line's life
    int32_t write_index; // slot written next, 0 <= write_index < size
    float* data;         // the `size` samples, directly after this header
};

// Folds `index` into 0 .. n - 1 by whole turns of the ring. Requires n >= 1.
inline int32_t wrap_index(int32_t index, int32_t n) noexcept
{
    while (index < 0)
        index += n;
    while (index >= n)
        index -= n;
    return index;
}

// A sample count from a float, truncated toward zero. Anything that is not a
// count a line could hold (below 1, NaN, beyond int32) gives 0, which no line
// accepts, so absurd sample rates end in a failed carve instead of an
// undefined conversion.
inline int32_t truncate_sample_count(float samples) noexcept
{
    if (! (samples >= 1.0f && samples < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(samples);
}

// Carves a line of n samples with length = size = n. Returns null and carves
// nothing when n < 1 or the arena has no room.
inline Delay_Line* delay_line_create(Memory* memory, int32_t n) noexcept
{
    if (n < 1)
        return nullptr;
    const uint64_t bytes = sizeof(Delay_Line) + sizeof(float) * static_cast<uint64_t>(n);
    if (bytes > UINT32_MAX)
        return nullptr;
    void* block = memory_alloc(memory, static_cast<uint32_t>(bytes));
    if (block == nullptr)
        return nullptr;
    float* samples = static_cast<float*>(static_cast<void*>(static_cast<uint8_t*>(block) + sizeof(Delay_Line)));
    return new (block) Delay_Line { n, n, 0, samples };
}

// Stores one sample at write_index and advances it around the ring.
inline void delay_line_write(Delay_Line* line, float sample) noexcept
{
    line->data[line->write_index] = sample;
    const int32_t next = line->write_index + 1;
    line->write_index = next == line->size ? 0 : next;
}

} // namespace ostrane
