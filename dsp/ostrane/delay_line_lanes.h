#pragma once

// Eight delay lines written side by side, one per lane: the form the
// engine's tap lines and the main lines use, where each of eight lines is
// written exactly once per sample; and the form of eight lines that are only
// exchanged, which the diffusion stages use.
//
// Delay_Line_Lanes holds each line's samples, size and write index as arrays
// over the lanes, so that the eight write indices advance four at a time in
// vector lanes (lanes.h) and the writes need no header. Lane k keeps
// exactly the write index delay_line_write (delay_line.h) would give line k.
// A line bound to a record is written only through it from then on: the
// record's write_index stands in for the header's, which keeps the value it
// had at binding (0 for a fresh line). Length and size stay in the header.
//
// Audio thread only, once bound. delay_line_lanes_init binds lane k to line k
// for the life of the arena. Delay_Line_Offset_Lanes, below, says how it
// keeps its lanes.

#include "ostrane/delay_line.h"
#include "ostrane/lanes.h"

#include <algorithm>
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
    for (int k = 0; k < delay_line_lane_count; k += lane_count) {
        // index + 1, or 0 where that reaches the size
        const Int_Lanes next = lanes_load(lanes->write_index + k) + lanes_splat(1);
        lanes_store(lanes->write_index + k, lanes_and_not(lanes_equal(next, lanes_load(lanes->size + k)), next));
    }
}

// samples[k] into line k: delay_line_write on every lane.
inline void delay_line_lanes_write(Delay_Line_Lanes* lanes, const float* samples) noexcept
{
    for (int k = 0; k < delay_line_lane_count; ++k)
        lanes->data[k][lanes->write_index[k]] = samples[k];
    delay_line_lanes_advance(lanes);
}

// Eight lines of one arena that are only ever exchanged, one per lane: the
// form the diffusion stages use, whose lines no head reads. Every lane's
// slot moves on by one each sample, so the record moves one shared origin
// instead of eight write indices, and each slot is the origin plus the
// lane's offset. The offsets change only when a lane reaches the end of its
// ring (a few samples in a hundred for the shortest stage): then they are
// folded back into their rings and the origin returns to the base. The
// arena's capacity is under 4 GiB, so every offset between two of its
// samples fits in 32 bits.
//
// Lane k's write index is origin + offset[k] less its line's first sample,
// exactly the write index delay_line_write would give line k. As with
// Delay_Line_Lanes, a bound line is written only through the record, and
// its header keeps the write index it had at binding.
//
// Audio thread only, once bound. delay_line_offset_lanes_init binds lane k
// to line k for the life of the arena.
struct Delay_Line_Offset_Lanes {
    float* base;                           // line 0's first sample
    float* origin;                         // base + samples exchanged since the offsets were last folded
    int32_t offset[delay_line_lane_count]; // from origin to lane k's slot written next
    int32_t end[delay_line_lane_count];    // from base to one past lane k's last sample
    int32_t size[delay_line_lane_count];   // lane k's ring size
    int32_t steps_left;                    // exchanges until the first lane reaches its end, at least 1
};

// Folds the origin's movement into the offsets, taking each lane that has
// reached its end back to its first sample, and counts the exchanges until
// the next lane reaches its end.
inline void delay_line_offset_lanes_fold(Delay_Line_Offset_Lanes* lanes) noexcept
{
    const int32_t moved = static_cast<int32_t>(lanes->origin - lanes->base);
    lanes->origin = lanes->base;
    int32_t steps_left = INT32_MAX;
    for (int k = 0; k < delay_line_lane_count; ++k) {
        int32_t cursor = lanes->offset[k] + moved;
        if (cursor == lanes->end[k])
            cursor -= lanes->size[k];
        lanes->offset[k] = cursor;
        steps_left = std::min(steps_left, lanes->end[k] - cursor);
    }
    lanes->steps_left = steps_left;
}

// Binds lane k to lines[k], taking over its write index. Every line must
// come from one arena.
inline void delay_line_offset_lanes_init(Delay_Line_Offset_Lanes* lanes, Delay_Line* const* lines) noexcept
{
    lanes->base = lines[0]->data;
    lanes->origin = lanes->base;
    for (int k = 0; k < delay_line_lane_count; ++k) {
        const int32_t start = static_cast<int32_t>(lines[k]->data - lanes->base);
        lanes->offset[k] = start + lines[k]->write_index;
        lanes->end[k] = start + lines[k]->size;
        lanes->size[k] = lines[k]->size;
    }
    delay_line_offset_lanes_fold(lanes);
}

// Line k's sample at its write index into replaced[k], samples[k] in its
// place, then every write index one slot on around its ring. For a line
// whose length is its size the replaced sample is its output, `size`
// samples old.
inline void delay_line_offset_lanes_exchange(
    Delay_Line_Offset_Lanes* lanes, const float* samples, float* replaced) noexcept
{
    float* const origin = lanes->origin;
    for (int k = 0; k < delay_line_lane_count; ++k) {
        float* slot = origin + lanes->offset[k];
        replaced[k] = *slot;
        *slot = samples[k];
    }
    lanes->origin = origin + 1;
    lanes->steps_left = lanes->steps_left - 1;
    if (lanes->steps_left == 0)
        delay_line_offset_lanes_fold(lanes);
}

} // namespace ostrane
