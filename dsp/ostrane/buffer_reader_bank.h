#pragma once

// Eight read heads side by side, one per lane, each over a line of its own:
// the form the main lines and the engine taps use, where eight heads run the
// same arithmetic every sample with their own speed, position and line.
//
// Lane k computes exactly what buffer_reader_process (buffer_reader.h, where
// the head's meaning is written out) computes for one head over lane k's
// line: the same float operations in the same order, so the same bits. The
// bank runs as two groups of four lanes (lanes.h); lanes that take no step,
// or a second or third one, are masked rather than taken out of the group.
// Reads from the eight lines are scalar loads into the lanes. The
// crossfade's cosine stays a scalar call: a group in which a head comes
// within a span of its writer (a few calls around each jump) runs that call
// as four single heads.
//
// The record is one head's fields as arrays over the lanes, with one change:
// the history is kept in age order (history[0] the oldest, history[3] the
// newest) instead of as a ring with a write slot, so every lane reads its four
// samples from the same place. buffer_reader_bank_lane gives a lane as the
// single head it stands for.
//
// Audio thread only, once set up. buffer_reader_bank_init binds lane k to
// line k for the life of the arena and resets every head. The callers pass
// finite speeds, write positions inside the ring (0 <= position < size) and
// a window smaller than every line, as a single head requires.

#include "ostrane/buffer_reader.h"
#include "ostrane/delay_line.h"
#include "ostrane/lanes.h"

#include <cstdint>

namespace ostrane {

constexpr int buffer_reader_bank_lanes = 8;

struct Buffer_Reader_Bank {
    float accumulator[buffer_reader_bank_lanes];  // pending movement per head; fraction = interpolation position
    int32_t read_index[buffer_reader_bank_lanes]; // slot under each head
    float history[4][buffer_reader_bank_lanes];   // last four crossfaded samples per head, oldest first
    const float* data[buffer_reader_bank_lanes];  // lane k's line samples
    int32_t size[buffer_reader_bank_lanes];       // lane k's line size
    int32_t window;                               // crossfade window of every head, in slots
};

// Binds lane k to lines[k] and resets every head as buffer_reader_init does.
inline void buffer_reader_bank_init(Buffer_Reader_Bank* bank, Delay_Line* const* lines, int32_t window) noexcept
{
    *bank = Buffer_Reader_Bank {};
    bank->window = window;
    for (int k = 0; k < buffer_reader_bank_lanes; ++k) {
        bank->data[k] = lines[k]->data;
        bank->size[k] = lines[k]->size;
    }
}

// Lane k as the single head it stands for, its history ring starting at slot 0.
inline Buffer_Reader buffer_reader_bank_lane(const Buffer_Reader_Bank* bank, int k) noexcept
{
    return Buffer_Reader { bank->window, bank->accumulator[k], bank->read_index[k],
        { bank->history[0][k], bank->history[1][k], bank->history[2][k], bank->history[3][k] }, 0 };
}

// Stores a single head into lane k, its history read from the oldest entry on.
inline void buffer_reader_bank_set_lane(Buffer_Reader_Bank* bank, int k, const Buffer_Reader& reader) noexcept
{
    bank->accumulator[k] = reader.accumulator;
    bank->read_index[k] = reader.read_index;
    for (int age = 0; age < 4; ++age)
        bank->history[age][k] = reader.history[(reader.history_index + age) & 3];
}

// All ones where a lane's head, `dist` (a whole number) slots from its
// writer, jumps at the speed quotient (1 - speed) / |speed|: the single
// head's dist <= ceil(quotient). For a whole dist that is dist - 1 <
// quotient, which needs no ceiling; dist <= quotient covers the distances
// past 2^24, where dist - 1 rounds. From speed 1 up the quotient lies in
// (-1, 0], so both reduce to dist == 0.
inline Float_Lanes buffer_reader_bank_jumps(Float_Lanes dist, Float_Lanes quotient) noexcept
{
    return lanes_less(dist - lanes_splat(1.0f), quotient) | lanes_less_equal(dist, quotient);
}

namespace bank_detail {

constexpr int group_lanes = lane_count; // a bank runs as two groups, which keeps a group's values in registers

// index + size where index is negative, lane by lane.
inline Int_Lanes fold_below_zero(Int_Lanes index, Int_Lanes size) noexcept
{
    return index + (lanes_less(index, lanes_splat(0)) & size);
}

// Lane k reads data[k][index[k]]: scalar loads into the lanes. The indices
// lie inside the rings, so they are read unsigned, which spares widening
// each with its sign.
inline Float_Lanes gather(const float* const* data, Int_Lanes index) noexcept
{
    alignas(16) int32_t slots[group_lanes];
    lanes_store(slots, index);
    const auto at = [&](int k) { return data[k][static_cast<uint32_t>(slots[k])]; };
    return lanes_set(at(0), at(1), at(2), at(3));
}

// Lane k's samples at index[k] and index[k] + 1 into first and second: one
// eight-byte load per lane. The caller makes sure that every pair lies
// inside its ring.
inline void gather_pairs(const float* const* data, Int_Lanes index, Float_Lanes& first, Float_Lanes& second) noexcept
{
    alignas(16) int32_t slots[group_lanes];
    lanes_store(slots, index);
    const auto pair = [&](int k) { return lanes_load_pair(data[k] + static_cast<uint32_t>(slots[k])); };
    const Float_Lanes low = lanes_interleave_low(pair(0), pair(1));  // first 0, first 1, second 0, second 1
    const Float_Lanes high = lanes_interleave_low(pair(2), pair(3)); // first 2, first 3, second 2, second 3
    first = lanes_shuffle<0, 1, 0, 1>(low, high);
    second = lanes_shuffle<2, 3, 2, 3>(low, high);
}

// The lanes of one group while they step: their last four crossfaded
// samples, oldest first, head, accumulator and which of them take a step in
// the current round.
struct Group_Heads {
    Float_Lanes y[4];
    Int_Lanes head;
    Float_Lanes accumulator;
    Float_Lanes active; // all ones where accumulator >= 1
    int stepping;       // lanes_mask_bits(active)
};

// Records one round: the stepping lanes take `faded` as their newest sample,
// move to `moved` and spend one slot of their accumulator.
inline void record_step(Group_Heads& g, Float_Lanes faded, Int_Lanes moved) noexcept
{
    const Float_Lanes one = lanes_splat(1.0f);
    constexpr int all_lanes = (1 << group_lanes) - 1;
    // Usually every lane steps once; only rounds that some lanes sit out
    // need the masks.
    if (g.stepping == all_lanes) {
        g.y[0] = g.y[1];
        g.y[1] = g.y[2];
        g.y[2] = g.y[3];
        g.y[3] = faded;
        g.head = moved;
        g.accumulator = g.accumulator - one;
    } else {
        g.y[0] = lanes_select(g.active, g.y[1], g.y[0]);
        g.y[1] = lanes_select(g.active, g.y[2], g.y[1]);
        g.y[2] = lanes_select(g.active, g.y[3], g.y[2]);
        g.y[3] = lanes_select(g.active, faded, g.y[3]);
        g.head = lanes_select(g.active, moved, g.head);
        g.accumulator = lanes_select(g.active, g.accumulator - one, g.accumulator);
    }
    g.active = lanes_greater_equal(g.accumulator, one);
    g.stepping = lanes_mask_bits(g.active);
}

// Every round of a group whose four heads all run at speed 1, the tracking
// rule's resting speed and by far its most common one. There
// buffer_reader_crossfade gives a one-slot span with the next slot as jump
// target and a jump only onto the writer, so a step always moves the head to
// the next slot, and its weight is 1, or 0 on the writer (the distance is a
// whole number, 0 only where head and writer meet): no lane ever needs the
// cosine, nor the distance itself.
inline void step_resting(const float* const* data, Int_Lanes size, Int_Lanes writer, Group_Heads& g) noexcept
{
    const Float_Lanes one = lanes_splat(1.0f);
    do {
        const Float_Lanes on_writer = lanes_as_floats(lanes_equal(g.head, writer));
        Int_Lanes next = g.head + lanes_splat(1);
        const Int_Lanes wraps = lanes_equal(next, size);
        Float_Lanes a, b;
        // The head's slot and the next one side by side, unless a head
        // stands on the last slot of its ring.
        if (lanes_mask_bits(wraps) == 0) {
            gather_pairs(data, g.head, a, b);
        } else {
            next = lanes_and_not(wraps, next);
            a = gather(data, g.head);
            b = gather(data, next);
        }
        // Always the full blend, as the single head: b + (a - b) is not exactly a.
        record_step(g, b + (a - b) * lanes_and_not(on_writer, one), next);
    } while (g.stepping != 0);
}

// Every round of a group whose four heads all run at speeds from 1 up to
// 2^24 (past which the speed quotient can round to -1), unless a head that
// steps comes within a span of its writer without standing on it: there its
// weight needs the cosine, and the call returns false, `g` part-way through.
// At those speeds buffer_reader_crossfade jumps a whole span forwards, the
// head steps forwards and gains on its writer, and the ceiling of the
// quotient is 0, so a head jumps only where it stands on its writer:
// step_any_speed's arithmetic without its division and its per-lane
// directions.
inline bool step_faster(const float* const* data, int32_t window, Float_Lanes speed, Int_Lanes size, Int_Lanes writer,
    Group_Heads& g) noexcept
{
    const Float_Lanes one = lanes_splat(1.0f);
    const Float_Lanes zero = lanes_splat(0.0f);

    // The crossfade of buffer_reader_crossfade, from speed 1 up.
    const Float_Lanes slots = lanes_to_floats(lanes_splat(window));
    const Float_Lanes x = lanes_magnitude(one - speed) * slots;
    const Float_Lanes span = lanes_select(lanes_less(x, one), one, lanes_min(slots, x));
    const Int_Lanes offset = lanes_truncate(span); // 1 .. window, and the window is smaller than every line

    do {
        const Float_Lanes dist = lanes_to_floats(fold_below_zero(writer - g.head, size));
        const Float_Lanes far = lanes_greater_equal(dist, span);
        const Float_Lanes on_writer = lanes_equal(dist, zero);
        if (lanes_mask_bits(lanes_and_not(far | on_writer, g.active)) != 0)
            return false;

        Int_Lanes jump = g.head + offset;
        jump = jump - lanes_and_not(lanes_less(jump, size), size);
        const Float_Lanes a = gather(data, g.head);
        const Float_Lanes b = gather(data, jump);
        // Always the full blend, as the single head: b + (a - b) is not exactly a.
        const Float_Lanes faded = b + (a - b) * (far & one);

        Int_Lanes next = g.head + lanes_splat(1);
        next = lanes_and_not(lanes_equal(next, size), next);
        record_step(g, faded, lanes_select(on_writer, jump, next));
    } while (g.stepping != 0);
    return true;
}

// Every round of a group at any speeds, unless a head that steps comes
// within a span of its writer without standing on it: there its weight needs
// the cosine, and the call returns false, `g` part-way through.
inline bool step_any_speed(const float* const* data, int32_t window, Float_Lanes speed, Int_Lanes size,
    Int_Lanes writer, Group_Heads& g) noexcept
{
    const Float_Lanes one = lanes_splat(1.0f);

    // The crossfade of buffer_reader_crossfade, for the lanes' speeds.
    const Float_Lanes slots = lanes_to_floats(lanes_splat(window));
    const Float_Lanes x = lanes_magnitude(one - speed) * slots;
    const Float_Lanes span = lanes_select(lanes_less(x, one), one, lanes_min(slots, x));
    const Int_Lanes whole_span = lanes_truncate(span);
    const Int_Lanes offset = lanes_select(lanes_greater_equal(speed, one), whole_span, lanes_splat(0) - whole_span);
    const Int_Lanes direction
        = lanes_select(lanes_greater_equal(speed, lanes_splat(0.0f)), lanes_splat(1), lanes_splat(-1));
    const Float_Lanes quotient = (one - speed) / lanes_magnitude(speed);
    const Float_Lanes slower_than_writer = lanes_less(speed, one);

    do {
        const Int_Lanes gap = lanes_select(slower_than_writer, g.head - writer, writer - g.head);
        const Float_Lanes dist = lanes_to_floats(fold_below_zero(gap, size));
        const Float_Lanes far = lanes_greater_equal(dist, span);
        if (lanes_mask_bits(lanes_and_not(far | lanes_equal(dist, lanes_splat(0.0f)), g.active)) != 0)
            return false;

        Int_Lanes jump = fold_below_zero(g.head + offset, size);
        jump = jump - lanes_and_not(lanes_less(jump, size), size);
        const Float_Lanes a = gather(data, g.head);
        const Float_Lanes b = gather(data, jump);
        // Always the full blend, as the single head: b + (a - b) is not exactly a.
        const Float_Lanes faded = b + (a - b) * (far & one);

        Int_Lanes next = fold_below_zero(g.head + direction, size);
        next = lanes_and_not(lanes_equal(next, size), next);
        record_step(g, faded, lanes_select(buffer_reader_bank_jumps(dist, quotient), jump, next));
    } while (g.stepping != 0);
    return true;
}

// One call of lanes base .. base + 3, unless a head that steps comes within
// a span of its writer without standing on it: there its weight needs the
// cosine, and the call returns false with those lanes untouched. Elsewhere
// the weight is 1, or 0 on the writer. Free of calls, and inlined into the
// bank's loop, so the lanes stay in registers.
OSTRANE_FORCE_INLINE bool process_unfaded(
    Buffer_Reader_Bank* bank, int base, const float* speeds, const int32_t* write_positions, float* out) noexcept
{
    const Float_Lanes one = lanes_splat(1.0f);
    constexpr int all_lanes = (1 << group_lanes) - 1;
    const Float_Lanes speed = lanes_load(speeds + base);
    Group_Heads g;
    g.accumulator = lanes_load(bank->accumulator + base);
    g.active = lanes_greater_equal(g.accumulator, one);
    g.stepping = lanes_mask_bits(g.active);
    for (int age = 0; age < 4; ++age)
        g.y[age] = lanes_load(bank->history[age] + base);
    g.head = lanes_load(bank->read_index + base);

    if (g.stepping != 0) {
        const float* const* data = bank->data + base;
        const Int_Lanes size = lanes_load(bank->size + base);
        const Int_Lanes writer = lanes_load(write_positions + base);
        if (lanes_mask_bits(lanes_equal(speed, one)) == all_lanes)
            step_resting(data, size, writer, g);
        else if (lanes_mask_bits(lanes_greater_equal(speed, one) & lanes_less(speed, lanes_splat(16777216.0f)))
            == all_lanes) {
            if (! step_faster(data, bank->window, speed, size, writer, g))
                return false;
        } else if (! step_any_speed(data, bank->window, speed, size, writer, g))
            return false;
    }

    // Catmull-Rom between y1 and y2 at t, in the single head's groupings.
    const Float_Lanes half = lanes_splat(0.5f);
    const Float_Lanes* y = g.y;
    const Float_Lanes t = g.accumulator;
    const Float_Lanes c1 = half * y[2] - half * y[0];
    const Float_Lanes c2 = (y[0] + lanes_splat(2.0f) * y[2]) - (half * y[3] + lanes_splat(2.5f) * y[1]);
    const Float_Lanes c3 = (half * y[3] + lanes_splat(1.5f) * y[1]) - (half * y[0] + lanes_splat(1.5f) * y[2]);
    lanes_store(out + base, ((c3 * t + c2) * t + c1) * t + y[1]);

    lanes_store(bank->accumulator + base, g.accumulator + lanes_magnitude(speed));
    lanes_store(bank->read_index + base, g.head);
    for (int age = 0; age < 4; ++age)
        lanes_store(bank->history[age] + base, y[age]);
    return true;
}

} // namespace bank_detail

// Each lane's speed toward targets[k] samples of delay behind
// write_positions[k]: tracking_speed for every lane.
inline void buffer_reader_bank_tracking_speeds(
    const Buffer_Reader_Bank* bank, const int32_t* write_positions, const float* targets, float* speeds) noexcept
{
    using namespace bank_detail;
    for (int base = 0; base < buffer_reader_bank_lanes; base += group_lanes) {
        const Int_Lanes size = lanes_load(bank->size + base);
        // read <= write: write - read; otherwise (size - read) + write, the
        // same integer as write - read + size.
        const Int_Lanes measured
            = fold_below_zero(lanes_load(write_positions + base) - lanes_load(bank->read_index + base), size);
        const Float_Lanes error = lanes_to_floats(measured) - lanes_load(targets + base);
        const Float_Lanes one = lanes_splat(1.0f);
        const Float_Lanes speed = lanes_select(
            lanes_greater(lanes_magnitude(error), lanes_splat(2.0f)), error * lanes_splat(0.0005f) + one, one);
        // speed < 0.5 ? 0.5 : (speed < 2 ? speed : 2)
        lanes_store(speeds + base, lanes_max(lanes_min(speed, lanes_splat(2.0f)), lanes_splat(0.5f)));
    }
}

// One output sample per lane into out[k]: lane k's head moves by speeds[k]
// through its line, whose writer stands at write_positions[k].
inline void buffer_reader_bank_process(
    Buffer_Reader_Bank* bank, const float* speeds, const int32_t* write_positions, float* out) noexcept
{
    // Four lanes at once, except in the calls where one of them fades toward
    // its jump target (a few calls per jump): those lanes run as the single
    // heads they stand for.
    constexpr int group = bank_detail::group_lanes;
    for (int base = 0; base < buffer_reader_bank_lanes; base += group) {
        if (bank_detail::process_unfaded(bank, base, speeds, write_positions, out))
            continue;
        for (int k = base; k < base + group; ++k) {
            Buffer_Reader reader = buffer_reader_bank_lane(bank, k);
            out[k] = buffer_reader_process(&reader, speeds[k], bank->data[k], bank->size[k], write_positions[k]);
            buffer_reader_bank_set_lane(bank, k, reader);
        }
    }
}

} // namespace ostrane
