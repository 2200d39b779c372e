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

inline __m128 select(__m128 mask, __m128 if_set, __m128 if_clear) noexcept
{
    return _mm_or_ps(_mm_and_ps(mask, if_set), _mm_andnot_ps(mask, if_clear));
}

inline __m128i select(__m128i mask, __m128i if_set, __m128i if_clear) noexcept
{
    return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}

inline __m128 magnitude(__m128 v) noexcept
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

// index + size where index is negative, for each lane.
inline __m128i fold_below_zero(__m128i index, __m128i size) noexcept
{
    return _mm_add_epi32(index, _mm_and_si128(_mm_cmplt_epi32(index, _mm_setzero_si128()), size));
}

// Lanes base .. base + 3 of a bank's speeds: the tracking rule of
// tracking_speed, step for step.
inline __m128 tracking_speeds_four(
    const Buffer_Reader_Bank* bank, int base, const int32_t* write_positions, const float* targets) noexcept
{
    const __m128i size = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bank->size + base));
    const __m128i writer = _mm_loadu_si128(reinterpret_cast<const __m128i*>(write_positions + base));
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bank->read_index + base));
    // read <= write: write - read; otherwise (size - read) + write, the same
    // integer as write - read + size.
    const __m128i measured = fold_below_zero(_mm_sub_epi32(writer, head), size);
    const __m128 error = _mm_sub_ps(_mm_cvtepi32_ps(measured), _mm_loadu_ps(targets + base));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 off_target = _mm_cmpgt_ps(magnitude(error), _mm_set1_ps(2.0f));
    const __m128 speed = select(off_target, _mm_add_ps(_mm_mul_ps(error, _mm_set1_ps(0.0005f)), one), one);
    // speed < 0.5 ? 0.5 : (speed < 2 ? speed : 2)
    return _mm_max_ps(_mm_min_ps(speed, _mm_set1_ps(2.0f)), _mm_set1_ps(0.5f));
}

// Gathers one sample per lane: lane i reads data[base + i][index[i]].
inline __m128 gather_four(const Buffer_Reader_Bank* bank, int base, __m128i index) noexcept
{
    alignas(16) int32_t slots[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(slots), index);
    const float* const* data = bank->data + base;
    return _mm_set_ps(data[3][slots[3]], data[2][slots[2]], data[1][slots[1]], data[0][slots[0]]);
}

// Crossfade weights of lanes base .. base + 3. Lanes a span or more from the
// writer weigh 1 and lanes on it 0, as in buffer_reader_fade_weight; only the
// lanes in between need its cosine, which stays a scalar call per lane.
inline __m128 fade_weights_four(__m128 active, __m128 dist, __m128 span) noexcept
{
    const __m128 far = _mm_cmpge_ps(dist, span);
    const __m128 on_writer = _mm_cmpeq_ps(dist, _mm_setzero_ps());
    const int fading = _mm_movemask_ps(_mm_andnot_ps(_mm_or_ps(far, on_writer), active));
    const __m128 plain = _mm_and_ps(far, _mm_set1_ps(1.0f));
    if (fading == 0)
        return plain;

    alignas(16) float dists[4];
    alignas(16) float spans[4];
    alignas(16) float weights[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    _mm_store_ps(dists, dist);
    _mm_store_ps(spans, span);
    for (int i = 0; i < 4; ++i)
        if (fading & (1 << i))
            weights[i] = buffer_reader_fade_weight(dists[i], spans[i]);
    return _mm_or_ps(plain, _mm_load_ps(weights));
}

// One call of lanes base .. base + 3, as buffer_reader_process reads.
inline void process_four(
    Buffer_Reader_Bank* bank, int base, const float* speeds, const int32_t* write_positions, float* out) noexcept
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 speed = _mm_loadu_ps(speeds + base);
    __m128 accumulator = _mm_loadu_ps(bank->accumulator + base);
    __m128 active = _mm_cmpge_ps(accumulator, one);
    __m128 y[4];
    for (int age = 0; age < 4; ++age)
        y[age] = _mm_loadu_ps(bank->history[age] + base);

    if (_mm_movemask_ps(active) != 0) {
        const __m128i size = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bank->size + base));
        const __m128i writer = _mm_loadu_si128(reinterpret_cast<const __m128i*>(write_positions + base));
        __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bank->read_index + base));

        // The crossfade of buffer_reader_crossfade, for the lanes' speeds.
        const __m128 slots = _mm_cvtepi32_ps(_mm_set1_epi32(bank->window));
        const __m128 x = _mm_mul_ps(magnitude(_mm_sub_ps(one, speed)), slots);
        const __m128 span = select(_mm_cmplt_ps(x, one), one, _mm_min_ps(slots, x));
        const __m128i whole_span = _mm_cvttps_epi32(span);
        const __m128 forward_jump = _mm_cmpge_ps(speed, one);
        const __m128i offset
            = select(_mm_castps_si128(forward_jump), whole_span, _mm_sub_epi32(_mm_setzero_si128(), whole_span));
        const __m128i direction
            = select(_mm_castps_si128(_mm_cmpge_ps(speed, _mm_setzero_ps())), _mm_set1_epi32(1), _mm_set1_epi32(-1));
        // The single head jumps when dist <= ceilf(quotient), 0 from speed 1
        // up. For a whole dist that is dist - 1 < quotient, which needs no
        // ceiling; dist <= quotient covers the distances past 2^24, where
        // dist - 1 rounds. From speed 1 up the quotient lies in (-1, 0], so
        // both tests reduce to dist == 0, as a threshold of 0 does.
        const __m128 quotient = _mm_div_ps(_mm_sub_ps(one, speed), magnitude(speed));
        const __m128 slower_than_writer = _mm_cmplt_ps(speed, one);

        do {
            __m128i jump = _mm_add_epi32(head, offset);
            jump = fold_below_zero(jump, size);
            jump = _mm_sub_epi32(jump, _mm_andnot_si128(_mm_cmplt_epi32(jump, size), size));
            const __m128 a = gather_four(bank, base, head);
            const __m128 b = gather_four(bank, base, jump);

            const __m128i gap = select(
                _mm_castps_si128(slower_than_writer), _mm_sub_epi32(head, writer), _mm_sub_epi32(writer, head));
            const __m128 dist = _mm_cvtepi32_ps(fold_below_zero(gap, size));
            const __m128 w = fade_weights_four(active, dist, span);
            const __m128 faded = _mm_add_ps(b, _mm_mul_ps(_mm_sub_ps(a, b), w));
            y[0] = select(active, y[1], y[0]);
            y[1] = select(active, y[2], y[1]);
            y[2] = select(active, y[3], y[2]);
            y[3] = select(active, faded, y[3]);

            __m128i next = fold_below_zero(_mm_add_epi32(head, direction), size);
            next = _mm_andnot_si128(_mm_cmpeq_epi32(next, size), next);
            const __m128 jumps = _mm_or_ps(_mm_cmplt_ps(_mm_sub_ps(dist, one), quotient), _mm_cmple_ps(dist, quotient));
            head = select(_mm_castps_si128(active), select(_mm_castps_si128(jumps), jump, next), head);
            accumulator = select(active, _mm_sub_ps(accumulator, one), accumulator);
            active = _mm_cmpge_ps(accumulator, one);
        } while (_mm_movemask_ps(active) != 0);

        _mm_storeu_si128(reinterpret_cast<__m128i*>(bank->read_index + base), head);
        for (int age = 0; age < 4; ++age)
            _mm_storeu_ps(bank->history[age] + base, y[age]);
    }

    // Catmull-Rom between y1 and y2 at t, in the single head's groupings.
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 t = accumulator;
    const __m128 c1 = _mm_sub_ps(_mm_mul_ps(half, y[2]), _mm_mul_ps(half, y[0]));
    const __m128 c2 = _mm_sub_ps(_mm_add_ps(y[0], _mm_mul_ps(_mm_set1_ps(2.0f), y[2])),
        _mm_add_ps(_mm_mul_ps(half, y[3]), _mm_mul_ps(_mm_set1_ps(2.5f), y[1])));
    const __m128 c3 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(half, y[3]), _mm_mul_ps(_mm_set1_ps(1.5f), y[1])),
        _mm_add_ps(_mm_mul_ps(half, y[0]), _mm_mul_ps(_mm_set1_ps(1.5f), y[2])));
    const __m128 result
        = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, t), c2), t), c1), t), y[1]);
    _mm_storeu_ps(out + base, result);
    _mm_storeu_ps(bank->accumulator + base, _mm_add_ps(accumulator, magnitude(speed)));
}

} // namespace bank_detail

#endif

// Each lane's speed toward targets[k] samples of delay behind
// write_positions[k]: tracking_speed for every lane.
inline void buffer_reader_bank_tracking_speeds(
    const Buffer_Reader_Bank* bank, const int32_t* write_positions, const float* targets, float* speeds) noexcept
{
#if OSTRANE_SSE2
    for (int base = 0; base < buffer_reader_bank_lanes; base += 4)
        _mm_storeu_ps(speeds + base, bank_detail::tracking_speeds_four(bank, base, write_positions, targets));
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
    for (int base = 0; base < buffer_reader_bank_lanes; base += 4)
        bank_detail::process_four(bank, base, speeds, write_positions, out);
#else
    for (int k = 0; k < buffer_reader_bank_lanes; ++k) {
        Buffer_Reader reader = buffer_reader_bank_lane(bank, k);
        out[k] = buffer_reader_process(&reader, speeds[k], bank->data[k], bank->size[k], write_positions[k]);
        buffer_reader_bank_set_lane(bank, k, reader);
    }
#endif
}

} // namespace ostrane
