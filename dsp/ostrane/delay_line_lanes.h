#pragma once

// Eight delay lines written side by side, one per lane: the form the
// diffusion stages, the engine's tap lines and the main lines use, where each
// of eight lines is written exactly once per sample.
//
// The record holds each line's samples, size and write index as arrays over
// the lanes, so that the eight write indices advance in one pass of lanes
// (four at once with SSE2) and the writes need no header. Lane k keeps
// exactly the write index delay_line_write (delay_line.h) would give line k.
// A line bound to a record is written only through it from then on: the
// record's write_index stands in for the header's, which keeps the value it
// had at binding (0 for a fresh line). Length and size stay in the header.
//
// Audio thread only, once bound. delay_line_lanes_init binds lane k to line k
// for the life of the arena.

#include "ostrane/delay_line.h"
#include "ostrane/simd.h"

#include <cstdint>

namespace ostrane {

constexpr int delay_line_lane_count = 8;

struct Delay_Line_Lanes {
    float* data[delay_line_lane_count];         // lane k's samples
    int32_t size[delay_line_lane_count];        // lane k's ring size
    int32_t write_index[delay_line_lane_count]; // slot of lane k written next, 0 <= write_index < size
};

// Binds lane k to lines[k], taking over its write index.
inline void delay_line_lanes_init(Delay_Line_Lanes* lanes, Delay_Line* const* lines) noexcept
{
    for (int k = 0; k < delay_line_lane_count; ++k) {
        lanes->data[k] = lines[k]->data;
        lanes->size[k] = lines[k]->size;
        lanes->write_index[k] = lines[k]->write_index;
    }
}

// Every write index one slot on around its ring.
inline void delay_line_lanes_advance(Delay_Line_Lanes* lanes) noexcept
{
#if OSTRANE_SSE2
    for (int k = 0; k < delay_line_lane_count; k += 4) {
        // index + 1, or 0 where that reaches the size
        __m128i* index = reinterpret_cast<__m128i*>(lanes->write_index + k);
        const __m128i next = _mm_add_epi32(_mm_loadu_si128(index), _mm_set1_epi32(1));
        const __m128i size = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes->size + k));
        _mm_storeu_si128(index, _mm_andnot_si128(_mm_cmpeq_epi32(next, size), next));
    }
#else
    for (int k = 0; k < delay_line_lane_count; ++k) {
        const int32_t next = lanes->write_index[k] + 1;
        lanes->write_index[k] = next == lanes->size[k] ? 0 : next;
    }
#endif
}

// samples[k] into line k: delay_line_write on every lane.
inline void delay_line_lanes_write(Delay_Line_Lanes* lanes, const float* samples) noexcept
{
    for (int k = 0; k < delay_line_lane_count; ++k)
        lanes->data[k][lanes->write_index[k]] = samples[k];
    delay_line_lanes_advance(lanes);
}

// Line k's sample at its write index into replaced[k], samples[k] in its
// place, then every write index on. For a line whose length is its size the
// replaced sample is its output, `size` samples old.
inline void delay_line_lanes_exchange(Delay_Line_Lanes* lanes, const float* samples, float* replaced) noexcept
{
    for (int k = 0; k < delay_line_lane_count; ++k) {
        float* slot = lanes->data[k] + lanes->write_index[k];
        replaced[k] = *slot;
        *slot = samples[k];
    }
    delay_line_lanes_advance(lanes);
}

} // namespace ostrane
