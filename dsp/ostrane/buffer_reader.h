#pragma once

// Variable-speed read head over one delay line, and the rule that steers a
// head toward a target delay.
//
// The head moves |speed| slots per call (backwards below speed 0). When the
// writer is about to meet it, the head crossfades, over a span of at most
// `window` slots, to a point that span away and then jumps there. Every output
// is a four-point Hermite interpolation over the last four crossfaded head
// samples. The reader never writes to its line.
//
// Audio thread only; one reader belongs to one line for the life of the
// arena. buffer_reader_init resets everything but the window. The caller
// passes a finite speed and a window smaller than the line; the call takes
// |speed| whole steps, so the speeds of this system (|speed| up to about 2)
// cost at most three steps.
//
// This is the meaning of one head. Where eight heads run side by side (the
// main lines, the engine taps), buffer_reader_bank.h runs them in vector
// lanes, each lane to the bit what this computes.

#include "ostrane/delay_line.h"

#include <cmath>
#include <cstdint>

namespace ostrane {

struct Buffer_Reader {
    int32_t window;        // crossfade window in slots: the largest span and jump distance
    float accumulator;     // pending head movement; its fractional part is the interpolation position
    int32_t read_index;    // slot under the head
    float history[4];      // ring of the last four crossfaded head samples
    int32_t history_index; // history slot written next, which holds the oldest entry
};

inline void buffer_reader_init(Buffer_Reader* reader, int32_t window) noexcept
{
    *reader = Buffer_Reader { window, 0.0f, 0, { 0.0f, 0.0f, 0.0f, 0.0f }, 0 };
}

// Speed that steers a head toward `target` samples of delay behind
// `write_index`: exactly 1 within 2 samples of the target, otherwise 1 plus
// 0.0005 per sample of error, held within 0.5 .. 2.
inline float tracking_speed(int32_t size, int32_t write_index, int32_t read_index, float target) noexcept
{
    const int32_t measured = read_index <= write_index ? write_index - read_index : (size - read_index) + write_index;
    const float error = static_cast<float>(measured) - target;
    const float speed = std::fabs(error) > 2.0f ? error * 0.0005f + 1.0f : 1.0f;
    if (speed < 0.5f)
        return 0.5f;
    return speed < 2.0f ? speed : 2.0f;
}

// How a reader crossfades and jumps at a given speed and window.
struct Buffer_Reader_Crossfade {
    float span;        // slots over which the head fades toward the jump target, at least 1
    int32_t offset;    // jump distance: +whole span at speed >= 1, -whole span below
    int32_t direction; // +1 forwards for speed >= 0, -1 backwards below
    // The head jumps once its distance to the writer is at most
    // ceil(quotient), with quotient = (1 - speed) / |speed|; 0 stands for
    // the quotient where its ceiling is 0 anyway (see below).
    float quotient;
};

inline Buffer_Reader_Crossfade buffer_reader_crossfade(int32_t window, float speed) noexcept
{
    // The tracking rule's resting speed: a one-slot span, the next slot as
    // the jump target, a jump only onto the writer.
    if (speed == 1.0f)
        return Buffer_Reader_Crossfade { 1.0f, 1, 1, 0.0f };

    const float slots = static_cast<float>(window);
    const float x = std::fabs(1.0f - speed) * slots;
    const float span = x < 1.0f ? 1.0f : (slots < x ? slots : x);
    const int32_t whole_span = static_cast<int32_t>(span);
    // ceilf((1 - speed) / |speed|) is -0 or 0 for every speed from 1 up to
    // 2^24 (the quotient lies in (-1, 0] there), so those speeds skip the
    // division. Beyond 2^24 the quotient can round to -1.
    const bool needs_quotient = speed < 1.0f || speed >= 16777216.0f;
    const float quotient = needs_quotient ? (1.0f - speed) / std::fabs(speed) : 0.0f;
    return Buffer_Reader_Crossfade {
        span,
        speed >= 1.0f ? whole_span : -whole_span,
        speed >= 0.0f ? 1 : -1,
        quotient,
    };
}

// Weight of the head sample against the jump target at `dist` slots from the
// writer: a squared raised cosine over the span, 1 from a span away and 0 on
// the writer. Both ends are exact without the cosine, since cosf(0) is 1 and
// cosf of the float pi is -1.
inline float buffer_reader_fade_weight(float dist, float span) noexcept
{
    constexpr float pi = 3.1415927f;
    if (dist >= span)
        return 1.0f;
    if (dist == 0.0f)
        return 0.0f;
    const float c = std::cos(pi * (1.0f - dist / span));
    const float raised = 0.5f * c + 0.5f;
    return raised * raised;
}

// One output sample. `write_position` is the caller's position of the writer
// in the ring; it is folded here. `data` holds the line's `size` samples.
inline float buffer_reader_process(
    Buffer_Reader* reader, float speed, const float* data, int32_t size, int32_t write_position) noexcept
{
    // The head's fields are worked on in locals and stored once: a library
    // call in the fade (cosf) would otherwise force them back to memory.
    float accumulator = reader->accumulator;
    int32_t k = reader->history_index;
    if (accumulator >= 1.0f) {
        const Buffer_Reader_Crossfade fade = buffer_reader_crossfade(reader->window, speed);
        const int32_t writer = wrap_index(write_position, size);
        const bool slower_than_writer = speed < 1.0f;
        // dist <= ceil(quotient), tested without forming the ceiling: for a whole
        // dist, dist <= ceil(q) holds exactly where dist - 1 < q, that is
        // where dist < q + 1. In double q + 1 is exact for every quotient
        // formed here (0, within 2^-24 of -1, or at least 2^-24) below 2^53;
        // from there on both tests hold for every dist a line can have.
        const double jump_bound = static_cast<double>(fade.quotient) + 1.0;
        int32_t head = reader->read_index;
        do {
            // Slots left before head and writer meet: the writer gains on a
            // slower head from behind, a faster head gains on the writer.
            int32_t slots = slower_than_writer ? head - writer : writer - head;
            if (slots < 0)
                slots += size;
            const float dist = static_cast<float>(slots);
            // The weight first, so that nothing read from the line is held
            // across the fade's cosine.
            const float weight = buffer_reader_fade_weight(dist, fade.span);

            const float a = data[head];
            const int32_t jump = wrap_index(head + fade.offset, size);
            const float b = data[jump];
            int32_t next = head + fade.direction;
            if (next < 0)
                next += size;
            else if (next == size)
                next = 0;
            head = static_cast<double>(dist) < jump_bound ? jump : next;
            accumulator = accumulator - 1.0f;

            // Always the full blend: b + (a - b) is not exactly a.
            reader->history[k] = b + (a - b) * weight;
            k = (k + 1) & 3;
        } while (accumulator >= 1.0f);
        reader->read_index = head;
        reader->history_index = k;
    }

    // Catmull-Rom between y1 and y2 at t, in exactly these groupings.
    const float y0 = reader->history[k];
    const float y1 = reader->history[(k + 1) & 3];
    const float y2 = reader->history[(k + 2) & 3];
    const float y3 = reader->history[(k + 3) & 3];
    const float t = accumulator;

    const float c1 = 0.5f * y2 - 0.5f * y0;
    const float c2 = (y0 + 2.0f * y2) - (0.5f * y3 + 2.5f * y1);
    const float c3 = (0.5f * y3 + 1.5f * y1) - (0.5f * y0 + 1.5f * y2);
    const float out = ((c3 * t + c2) * t + c1) * t + y1;

    reader->accumulator = accumulator + std::fabs(speed);
    return out;
}

} // namespace ostrane
