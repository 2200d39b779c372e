#pragma once

// Eight read heads side by side, one per lane, each over a line of its own:
// the form the main lines and the engine taps use, where eight heads run the
// same arithmetic every sample with their own speed, position and line.
//
// Lane k computes exactly what buffer_reader_process (buffer_reader.h, where
// the head's meaning is written out) computes for one head over lane k's
// line: the same float operations in the same order, so the same bits. With
// SSE2 four lanes run at once; lanes that take no step, or a second or third
// one, are masked rather than taken out of the group. Reads from the eight
// lines are scalar loads into the lanes. The crossfade's cosine stays a
// scalar call: a group in which a head comes within a span of its writer
// (a few calls around each jump) runs that call as four single heads, which
// is also the whole of the bank in a build without SSE2.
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
#include "ostrane/simd.h"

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

#if OSTRANE_SSE2

namespace bank_detail {

// Four float or int32 lanes in one SSE2 register, with the few operations
// the heads need; each is the scalar operation lane by lane. A bank runs as
// two groups of four, which keeps a group's values in registers.
constexpr int group_lanes = 4; // a bank runs as two groups

struct Floats {
    __m128 v;
};
struct Ints {
    __m128i v;
};

inline Floats load(const float* p) noexcept
{
    return { _mm_loadu_ps(p) };
}
inline Ints load(const int32_t* p) noexcept
{
    return { _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)) };
}
inline void store(float* p, Floats a) noexcept
{
    _mm_storeu_ps(p, a.v);
}
inline void store(int32_t* p, Ints a) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v);
}
inline Floats splat(float value) noexcept
{
    return { _mm_set1_ps(value) };
}
inline Ints splat(int32_t value) noexcept
{
    return { _mm_set1_epi32(value) };
}

#define OSTRANE_BANK_OP(type, name, intrinsic)                                                                         \
    inline type name(type a, type b) noexcept                                                                          \
    {                                                                                                                  \
        return { intrinsic(a.v, b.v) };                                                                                \
    }
OSTRANE_BANK_OP(Floats, operator+, _mm_add_ps)
OSTRANE_BANK_OP(Floats, operator-, _mm_sub_ps)
OSTRANE_BANK_OP(Floats, operator*, _mm_mul_ps)
OSTRANE_BANK_OP(Floats, operator/, _mm_div_ps)
OSTRANE_BANK_OP(Floats, operator&, _mm_and_ps)
OSTRANE_BANK_OP(Floats, operator|, _mm_or_ps)
OSTRANE_BANK_OP(Floats, and_not, _mm_andnot_ps) // ~a & b
OSTRANE_BANK_OP(Floats, less, _mm_cmplt_ps)
OSTRANE_BANK_OP(Floats, less_equal, _mm_cmple_ps)
OSTRANE_BANK_OP(Floats, greater, _mm_cmpgt_ps)
OSTRANE_BANK_OP(Floats, greater_equal, _mm_cmpge_ps)
OSTRANE_BANK_OP(Floats, equal, _mm_cmpeq_ps)
OSTRANE_BANK_OP(Floats, minimum, _mm_min_ps) // a < b ? a : b
OSTRANE_BANK_OP(Floats, maximum, _mm_max_ps) // a > b ? a : b
OSTRANE_BANK_OP(Ints, operator+, _mm_add_epi32)
OSTRANE_BANK_OP(Ints, operator-, _mm_sub_epi32)
OSTRANE_BANK_OP(Ints, operator&, _mm_and_si128)
OSTRANE_BANK_OP(Ints, operator|, _mm_or_si128)
OSTRANE_BANK_OP(Ints, and_not, _mm_andnot_si128) // ~a & b
OSTRANE_BANK_OP(Ints, less, _mm_cmplt_epi32)
OSTRANE_BANK_OP(Ints, equal, _mm_cmpeq_epi32)
#undef OSTRANE_BANK_OP

inline Ints as_ints(Floats a) noexcept
{
    return { _mm_castps_si128(a.v) };
}
inline Floats as_floats(Ints a) noexcept
{
    return { _mm_castsi128_ps(a.v) };
}
inline Floats to_floats(Ints a) noexcept
{
    return { _mm_cvtepi32_ps(a.v) };
}
inline Ints truncate(Floats a) noexcept
{
    return { _mm_cvttps_epi32(a.v) };
}
// Every bit but the sign: one `and`, which either operand may take, where an
// `and not` of the sign would need the sign copied first.
inline Floats magnitude(Floats a) noexcept
{
    return a & as_floats(splat(0x7fffffff));
}
inline int mask_bits(Floats a) noexcept
{
    return _mm_movemask_ps(a.v);
}
inline int mask_bits(Ints a) noexcept
{
    return _mm_movemask_ps(_mm_castsi128_ps(a.v));
}

inline Floats select(Floats mask, Floats if_set, Floats if_clear) noexcept
{
    return (mask & if_set) | and_not(mask, if_clear);
}
inline Ints select(Floats mask, Ints if_set, Ints if_clear) noexcept
{
    const Ints m = as_ints(mask);
    return (m & if_set) | and_not(m, if_clear);
}

// index + size where index is negative, lane by lane.
inline Ints fold_below_zero(Ints index, Ints size) noexcept
{
    return index + (less(index, splat(0)) & size);
}

// Lane k reads data[k][index[k]]: scalar loads into the lanes. The indices
// lie inside the rings, so they are read unsigned, which spares widening
// each with its sign.
inline Floats gather(const float* const* data, Ints index) noexcept
{
    alignas(16) uint32_t slots[group_lanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(slots), index.v);
    return { _mm_setr_ps(data[0][slots[0]], data[1][slots[1]], data[2][slots[2]], data[3][slots[3]]) };
}

// Lane k's samples at index[k] and index[k] + 1 into first and second: one
// eight-byte load per lane. The caller makes sure that every pair lies
// inside its ring.
inline void gather_pairs(const float* const* data, Ints index, Floats& first, Floats& second) noexcept
{
    alignas(16) uint32_t slots[group_lanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(slots), index.v);
    const auto pair = [&](int k) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(data[k] + slots[k])));
    };
    const __m128 low = _mm_unpacklo_ps(pair(0), pair(1));  // first 0, first 1, second 0, second 1
    const __m128 high = _mm_unpacklo_ps(pair(2), pair(3)); // first 2, first 3, second 2, second 3
    first = { _mm_movelh_ps(low, high) };
    second = { _mm_movehl_ps(high, low) };
}

// The lanes of one group while they step: their last four crossfaded
// samples, oldest first, head, accumulator and which of them take a step in
// the current round.
struct Group_Heads {
    Floats y[4];
    Ints head;
    Floats accumulator;
    Floats active; // all ones where accumulator >= 1
    int stepping;  // mask_bits(active)
};

// Records one round: the stepping lanes take `faded` as their newest sample,
// move to `moved` and spend one slot of their accumulator.
inline void record_step(Group_Heads& g, Floats faded, Ints moved) noexcept
{
    const Floats one = splat(1.0f);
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
        g.y[0] = select(g.active, g.y[1], g.y[0]);
        g.y[1] = select(g.active, g.y[2], g.y[1]);
        g.y[2] = select(g.active, g.y[3], g.y[2]);
        g.y[3] = select(g.active, faded, g.y[3]);
        g.head = select(g.active, moved, g.head);
        g.accumulator = select(g.active, g.accumulator - one, g.accumulator);
    }
    g.active = greater_equal(g.accumulator, one);
    g.stepping = mask_bits(g.active);
}

// Every round of a group whose four heads all run at speed 1, the tracking
// rule's resting speed and by far its most common one. There
// buffer_reader_crossfade gives a one-slot span with the next slot as jump
// target and a jump only onto the writer, so a step always moves the head to
// the next slot, and its weight is 1, or 0 on the writer (the distance is a
// whole number, 0 only where head and writer meet): no lane ever needs the
// cosine, nor the distance itself.
inline void step_resting(const float* const* data, Ints size, Ints writer, Group_Heads& g) noexcept
{
    const Floats one = splat(1.0f);
    do {
        const Floats on_writer = as_floats(equal(g.head, writer));
        Ints next = g.head + splat(1);
        const Ints wraps = equal(next, size);
        Floats a, b;
        // The head's slot and the next one side by side, unless a head
        // stands on the last slot of its ring.
        if (mask_bits(wraps) == 0) {
            gather_pairs(data, g.head, a, b);
        } else {
            next = and_not(wraps, next);
            a = gather(data, g.head);
            b = gather(data, next);
        }
        // Always the full blend, as the single head: b + (a - b) is not exactly a.
        record_step(g, b + (a - b) * and_not(on_writer, one), next);
    } while (g.stepping != 0);
}

// Every round of a group whose four heads all run at speeds from 1 up to
// 2^24 (past which the threshold's quotient can round to -1), unless a head
// that steps comes within a span of its writer without standing on it: there
// its weight needs the cosine, and the call returns false, `g` part-way
// through. At those speeds buffer_reader_crossfade jumps a whole span
// forwards, the head steps forwards and gains on its writer, and the
// threshold is 0, so a head jumps only where it stands on its writer:
// step_any_speed's arithmetic without its division and its per-lane
// directions.
inline bool step_faster(
    const float* const* data, int32_t window, Floats speed, Ints size, Ints writer, Group_Heads& g) noexcept
{
    const Floats one = splat(1.0f);
    const Floats zero = splat(0.0f);

    // The crossfade of buffer_reader_crossfade, from speed 1 up.
    const Floats slots = to_floats(splat(window));
    const Floats x = magnitude(one - speed) * slots;
    const Floats span = select(less(x, one), one, minimum(slots, x));
    const Ints offset = truncate(span); // 1 .. window, and the window is smaller than every line

    do {
        const Floats dist = to_floats(fold_below_zero(writer - g.head, size));
        const Floats far = greater_equal(dist, span);
        const Floats on_writer = equal(dist, zero);
        if (mask_bits(and_not(far | on_writer, g.active)) != 0)
            return false;

        Ints jump = g.head + offset;
        jump = jump - and_not(less(jump, size), size);
        const Floats a = gather(data, g.head);
        const Floats b = gather(data, jump);
        // Always the full blend, as the single head: b + (a - b) is not exactly a.
        const Floats faded = b + (a - b) * (far & one);

        Ints next = g.head + splat(1);
        next = and_not(equal(next, size), next);
        record_step(g, faded, select(on_writer, jump, next));
    } while (g.stepping != 0);
    return true;
}

// Every round of a group at any speeds, unless a head that steps comes
// within a span of its writer without standing on it: there its weight needs
// the cosine, and the call returns false, `g` part-way through.
inline bool step_any_speed(
    const float* const* data, int32_t window, Floats speed, Ints size, Ints writer, Group_Heads& g) noexcept
{
    const Floats one = splat(1.0f);

    // The crossfade of buffer_reader_crossfade, for the lanes' speeds.
    const Floats slots = to_floats(splat(window));
    const Floats x = magnitude(one - speed) * slots;
    const Floats span = select(less(x, one), one, minimum(slots, x));
    const Ints whole_span = truncate(span);
    const Ints offset = select(greater_equal(speed, one), whole_span, splat(0) - whole_span);
    const Ints direction = select(greater_equal(speed, splat(0.0f)), splat(1), splat(-1));
    // The single head jumps when dist <= ceilf(quotient), 0 from speed 1
    // up. For a whole dist that is dist - 1 < quotient, which needs no
    // ceiling; dist <= quotient covers the distances past 2^24, where
    // dist - 1 rounds. From speed 1 up the quotient lies in (-1, 0], so
    // both tests reduce to dist == 0, as a threshold of 0 does.
    const Floats quotient = (one - speed) / magnitude(speed);
    const Floats slower_than_writer = less(speed, one);

    do {
        const Ints gap = select(slower_than_writer, g.head - writer, writer - g.head);
        const Floats dist = to_floats(fold_below_zero(gap, size));
        const Floats far = greater_equal(dist, span);
        if (mask_bits(and_not(far | equal(dist, splat(0.0f)), g.active)) != 0)
            return false;

        Ints jump = fold_below_zero(g.head + offset, size);
        jump = jump - and_not(less(jump, size), size);
        const Floats a = gather(data, g.head);
        const Floats b = gather(data, jump);
        // Always the full blend, as the single head: b + (a - b) is not exactly a.
        const Floats faded = b + (a - b) * (far & one);

        Ints next = fold_below_zero(g.head + direction, size);
        next = and_not(equal(next, size), next);
        const Floats jumps = less(dist - one, quotient) | less_equal(dist, quotient);
        record_step(g, faded, select(jumps, jump, next));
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
    const Floats one = splat(1.0f);
    constexpr int all_lanes = (1 << group_lanes) - 1;
    const Floats speed = load(speeds + base);
    Group_Heads g;
    g.accumulator = load(bank->accumulator + base);
    g.active = greater_equal(g.accumulator, one);
    g.stepping = mask_bits(g.active);
    for (int age = 0; age < 4; ++age)
        g.y[age] = load(bank->history[age] + base);
    g.head = load(bank->read_index + base);

    if (g.stepping != 0) {
        const float* const* data = bank->data + base;
        const Ints size = load(bank->size + base);
        const Ints writer = load(write_positions + base);
        if (mask_bits(equal(speed, one)) == all_lanes)
            step_resting(data, size, writer, g);
        else if (mask_bits(greater_equal(speed, one) & less(speed, splat(16777216.0f))) == all_lanes) {
            if (! step_faster(data, bank->window, speed, size, writer, g))
                return false;
        } else if (! step_any_speed(data, bank->window, speed, size, writer, g))
            return false;
    }

    // Catmull-Rom between y1 and y2 at t, in the single head's groupings.
    const Floats half = splat(0.5f);
    const Floats* y = g.y;
    const Floats t = g.accumulator;
    const Floats c1 = half * y[2] - half * y[0];
    const Floats c2 = (y[0] + splat(2.0f) * y[2]) - (half * y[3] + splat(2.5f) * y[1]);
    const Floats c3 = (half * y[3] + splat(1.5f) * y[1]) - (half * y[0] + splat(1.5f) * y[2]);
    store(out + base, ((c3 * t + c2) * t + c1) * t + y[1]);

    store(bank->accumulator + base, g.accumulator + magnitude(speed));
    store(bank->read_index + base, g.head);
    for (int age = 0; age < 4; ++age)
        store(bank->history[age] + base, y[age]);
    return true;
}

} // namespace bank_detail

#endif

// Each lane's speed toward targets[k] samples of delay behind
// write_positions[k]: tracking_speed for every lane.
inline void buffer_reader_bank_tracking_speeds(
    const Buffer_Reader_Bank* bank, const int32_t* write_positions, const float* targets, float* speeds) noexcept
{
#if OSTRANE_SSE2
    using namespace bank_detail;
    for (int base = 0; base < buffer_reader_bank_lanes; base += group_lanes) {
        const Ints size = load(bank->size + base);
        // read <= write: write - read; otherwise (size - read) + write, the
        // same integer as write - read + size.
        const Ints measured = fold_below_zero(load(write_positions + base) - load(bank->read_index + base), size);
        const Floats error = to_floats(measured) - load(targets + base);
        const Floats one = splat(1.0f);
        const Floats speed = select(greater(magnitude(error), splat(2.0f)), error * splat(0.0005f) + one, one);
        // speed < 0.5 ? 0.5 : (speed < 2 ? speed : 2)
        store(speeds + base, maximum(minimum(speed, splat(2.0f)), splat(0.5f)));
    }
#else
    for (int k = 0; k < buffer_reader_bank_lanes; ++k)
        speeds[k] = tracking_speed(bank->size[k], write_positions[k], bank->read_index[k], targets[k]);
#endif
}

// One output sample per lane into out[k]: lane k's head moves by speeds[k]
// through its line, whose writer stands at write_positions[k].
inline void buffer_reader_bank_process(
    Buffer_Reader_Bank* bank, const float* speeds, const int32_t* write_positions, float* out) noexcept
{
    // Four lanes at once, except in the calls where one of them fades toward
    // its jump target (a few calls per jump): those lanes, and every lane of
    // a build without SSE2, run as the single heads they stand for.
    constexpr int group = 4;
    for (int base = 0; base < buffer_reader_bank_lanes; base += group) {
#if OSTRANE_SSE2
        if (bank_detail::process_unfaded(bank, base, speeds, write_positions, out))
            continue;
#endif
        for (int k = base; k < base + group; ++k) {
            Buffer_Reader reader = buffer_reader_bank_lane(bank, k);
            out[k] = buffer_reader_process(&reader, speeds[k], bank->data[k], bank->size[k], write_positions[k]);
            buffer_reader_bank_set_lane(bank, k, reader);
        }
    }
}

} // namespace ostrane
