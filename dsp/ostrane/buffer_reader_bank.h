#pragma once

// Eight read heads side by side, one per lane, each over a line of its own:
// the form the main lines and the engine taps use, where eight heads run the
// same arithmetic every sample with their own speed, position and line.
//
// Lane k computes exactly what buffer_reader_process (buffer_reader.h, where
// the head's meaning is written out) computes for one head over lane k's
// line: the same float operations in the same order, so the same bits. With
// SSE2 four lanes run at once; lanes that take no step, or a second or third
// one, are masked rather than taken out of the bank. Reads from the eight
// lines are scalar loads into the lanes.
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

#include <cmath>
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

// Eight float or int32 lanes as two SSE2 registers, with the few operations
// the heads need; each is the scalar operation lane by lane.
struct Floats {
    __m128 lo, hi;
};
struct Ints {
    __m128i lo, hi;
};

inline Floats load(const float* p) noexcept
{
    return { _mm_loadu_ps(p), _mm_loadu_ps(p + 4) };
}
inline Ints load(const int32_t* p) noexcept
{
    return { _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)) };
}
inline void store(float* p, Floats v) noexcept
{
    _mm_storeu_ps(p, v.lo);
    _mm_storeu_ps(p + 4, v.hi);
}
inline void store(int32_t* p, Ints v) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v.lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), v.hi);
}
inline Floats splat(float v) noexcept
{
    return { _mm_set1_ps(v), _mm_set1_ps(v) };
}
inline Ints splat(int32_t v) noexcept
{
    return { _mm_set1_epi32(v), _mm_set1_epi32(v) };
}

#define OSTRANE_BANK_FLOAT_OP(name, intrinsic)                                                                         \
    inline Floats name(Floats a, Floats b) noexcept                                                                    \
    {                                                                                                                  \
        return { intrinsic(a.lo, b.lo), intrinsic(a.hi, b.hi) };                                                       \
    }
OSTRANE_BANK_FLOAT_OP(operator+, _mm_add_ps)
OSTRANE_BANK_FLOAT_OP(operator-, _mm_sub_ps)
OSTRANE_BANK_FLOAT_OP(operator*, _mm_mul_ps)
OSTRANE_BANK_FLOAT_OP(operator/, _mm_div_ps)
OSTRANE_BANK_FLOAT_OP(operator&, _mm_and_ps)
OSTRANE_BANK_FLOAT_OP(operator|, _mm_or_ps)
OSTRANE_BANK_FLOAT_OP(and_not, _mm_andnot_ps) // ~a & b
OSTRANE_BANK_FLOAT_OP(less, _mm_cmplt_ps)
OSTRANE_BANK_FLOAT_OP(less_equal, _mm_cmple_ps)
OSTRANE_BANK_FLOAT_OP(greater, _mm_cmpgt_ps)
OSTRANE_BANK_FLOAT_OP(greater_equal, _mm_cmpge_ps)
OSTRANE_BANK_FLOAT_OP(equal, _mm_cmpeq_ps)
OSTRANE_BANK_FLOAT_OP(minimum, _mm_min_ps) // a < b ? a : b
OSTRANE_BANK_FLOAT_OP(maximum, _mm_max_ps) // a > b ? a : b
#undef OSTRANE_BANK_FLOAT_OP

#define OSTRANE_BANK_INT_OP(name, intrinsic)                                                                           \
    inline Ints name(Ints a, Ints b) noexcept                                                                          \
    {                                                                                                                  \
        return { intrinsic(a.lo, b.lo), intrinsic(a.hi, b.hi) };                                                       \
    }
OSTRANE_BANK_INT_OP(operator+, _mm_add_epi32)
OSTRANE_BANK_INT_OP(operator-, _mm_sub_epi32)
OSTRANE_BANK_INT_OP(operator&, _mm_and_si128)
OSTRANE_BANK_INT_OP(operator|, _mm_or_si128)
OSTRANE_BANK_INT_OP(and_not, _mm_andnot_si128) // ~a & b
OSTRANE_BANK_INT_OP(less, _mm_cmplt_epi32)
OSTRANE_BANK_INT_OP(equal, _mm_cmpeq_epi32)
#undef OSTRANE_BANK_INT_OP

inline Ints as_ints(Floats v) noexcept
{
    return { _mm_castps_si128(v.lo), _mm_castps_si128(v.hi) };
}
inline Floats to_floats(Ints v) noexcept
{
    return { _mm_cvtepi32_ps(v.lo), _mm_cvtepi32_ps(v.hi) };
}
inline Ints truncate(Floats v) noexcept
{
    return { _mm_cvttps_epi32(v.lo), _mm_cvttps_epi32(v.hi) };
}
inline Floats magnitude(Floats v) noexcept
{
    return and_not(splat(-0.0f), v);
}
inline int mask_bits(Floats v) noexcept
{
    return _mm_movemask_ps(v.lo) | (_mm_movemask_ps(v.hi) << 4);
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

// Lane k reads data[k][index[k]]: scalar loads into the lanes.
inline Floats gather(const float* const* data, Ints index) noexcept
{
    alignas(16) int32_t slots[8];
    store(slots, index);
    return { _mm_setr_ps(data[0][slots[0]], data[1][slots[1]], data[2][slots[2]], data[3][slots[3]]),
        _mm_setr_ps(data[4][slots[4]], data[5][slots[5]], data[6][slots[6]], data[7][slots[7]]) };
}

// Crossfade weights: lanes a span or more from the writer weigh 1 and lanes
// on it 0, as in buffer_reader_fade_weight; only the lanes in between need
// its cosine, which stays a scalar call per lane.
inline Floats fade_weights(Floats active, Floats dist, Floats span) noexcept
{
    const Floats far = greater_equal(dist, span);
    const Floats plain = far & splat(1.0f);
    const int fading = mask_bits(and_not(far | equal(dist, splat(0.0f)), active));
    if (fading == 0)
        return plain;

    alignas(16) float dists[8];
    alignas(16) float spans[8];
    alignas(16) float weights[8] = {};
    store(dists, dist);
    store(spans, span);
    for (int k = 0; k < 8; ++k)
        if (fading & (1 << k))
            weights[k] = buffer_reader_fade_weight(dists[k], spans[k]);
    return plain | load(weights);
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
    const Ints size = load(bank->size);
    // read <= write: write - read; otherwise (size - read) + write, the same
    // integer as write - read + size.
    const Ints measured = fold_below_zero(load(write_positions) - load(bank->read_index), size);
    const Floats error = to_floats(measured) - load(targets);
    const Floats one = splat(1.0f);
    const Floats speed = select(greater(magnitude(error), splat(2.0f)), error * splat(0.0005f) + one, one);
    // speed < 0.5 ? 0.5 : (speed < 2 ? speed : 2)
    store(speeds, maximum(minimum(speed, splat(2.0f)), splat(0.5f)));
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
#if OSTRANE_SSE2
    using namespace bank_detail;
    const Floats one = splat(1.0f);
    const Floats speed = load(speeds);
    Floats accumulator = load(bank->accumulator);
    Floats active = greater_equal(accumulator, one);
    int stepping = mask_bits(active);
    constexpr int all_lanes = (1 << buffer_reader_bank_lanes) - 1;
    // The history stays in the record while the heads step: eight registers
    // of it would crowd out the rest of the step.
    float(*history)[buffer_reader_bank_lanes] = bank->history;

    if (stepping != 0) {
        const Ints size = load(bank->size);
        const Ints writer = load(write_positions);
        Ints head = load(bank->read_index);

        // The crossfade of buffer_reader_crossfade, for the lanes' speeds.
        const Floats slots = to_floats(splat(bank->window));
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
            Ints jump = fold_below_zero(head + offset, size);
            jump = jump - and_not(less(jump, size), size);
            const Floats a = gather(bank->data, head);
            const Floats b = gather(bank->data, jump);

            const Ints gap = select(slower_than_writer, head - writer, writer - head);
            const Floats dist = to_floats(fold_below_zero(gap, size));
            const Floats faded = b + (a - b) * fade_weights(active, dist, span);

            Ints next = fold_below_zero(head + direction, size);
            next = and_not(equal(next, size), next);
            const Floats jumps = less(dist - one, quotient) | less_equal(dist, quotient);
            const Ints moved = select(jumps, jump, next);

            // Usually every lane steps once; only rounds that some lanes sit
            // out need the masks.
            if (stepping == all_lanes) {
                store(history[0], load(history[1]));
                store(history[1], load(history[2]));
                store(history[2], load(history[3]));
                store(history[3], faded);
                head = moved;
                accumulator = accumulator - one;
            } else {
                for (int age = 0; age < 3; ++age)
                    store(history[age], select(active, load(history[age + 1]), load(history[age])));
                store(history[3], select(active, faded, load(history[3])));
                head = select(active, moved, head);
                accumulator = select(active, accumulator - one, accumulator);
            }
            active = greater_equal(accumulator, one);
            stepping = mask_bits(active);
        } while (stepping != 0);

        store(bank->read_index, head);
    }
    const Floats y[4] = { load(history[0]), load(history[1]), load(history[2]), load(history[3]) };

    // Catmull-Rom between y1 and y2 at t, in the single head's groupings.
    const Floats half = splat(0.5f);
    const Floats t = accumulator;
    const Floats c1 = half * y[2] - half * y[0];
    const Floats c2 = (y[0] + splat(2.0f) * y[2]) - (half * y[3] + splat(2.5f) * y[1]);
    const Floats c3 = (half * y[3] + splat(1.5f) * y[1]) - (half * y[0] + splat(1.5f) * y[2]);
    store(out, ((c3 * t + c2) * t + c1) * t + y[1]);
    store(bank->accumulator, accumulator + magnitude(speed));
#else
    for (int k = 0; k < buffer_reader_bank_lanes; ++k) {
        Buffer_Reader reader = buffer_reader_bank_lane(bank, k);
        out[k] = buffer_reader_process(&reader, speeds[k], bank->data[k], bank->size[k], write_positions[k]);
        buffer_reader_bank_set_lane(bank, k, reader);
    }
#endif
}

} // namespace ostrane
