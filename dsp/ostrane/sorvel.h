#pragma once

// The diffusion engine: five eight-line diffusion stages (Sorvel) in cascade,
// then eight modulated tap lines that feed back into themselves through a
// partial Householder reflection.
//
// Everything is carved from the arena during preparation; the records are
// never freed on their own but vanish with the arena, and every preparation
// builds a new engine from the new arena's zeros. After preparation only
// the audio thread touches the engine: each sample the processor writes the
// control fields and calls sorvel_engine_process, and it calls
// sorvel_engine_set_tap_delays whenever the inputs of the tap delays
// change. The eight-lane steps run four lanes at a time (lanes.h). Single precision throughout; every sum adds its
// terms in the order written here: a different order rounds differently,
// and the rounding is part of the sound.

#include "ostrane/buffer_reader.h"
#include "ostrane/buffer_reader_bank.h"
#include "ostrane/delay_line.h"
#include "ostrane/delay_line_lanes.h"
#include "ostrane/lanes.h"
#include "ostrane/memory.h"
#include "ostrane/rounding.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace ostrane {

// One diffusion stage: eight lines, each delaying by its whole size, whose
// outputs are shuffled, sign-flipped and mixed by an 8 x 8 Hadamard matrix.
// The stage reads and writes its lines side by side through `rings`.
struct Sorvel {
    float shuffle[8];              // this step's shuffled line outputs, the input of the mix
    Delay_Line* lines[8];          // length == size: each line delays by exactly its size
    Delay_Line_Offset_Lanes rings; // lane i drives lines[i], whose write index it keeps
};

// 8 x 8 Hadamard matrix in Sylvester order: H[i][j] is -1 when i & j has an
// odd number of one-bits. It is symmetric, so row j also holds column j.
constexpr float hadamard[8][8] = {
    { +1.0f, +1.0f, +1.0f, +1.0f, +1.0f, +1.0f, +1.0f, +1.0f },
    { +1.0f, -1.0f, +1.0f, -1.0f, +1.0f, -1.0f, +1.0f, -1.0f },
    { +1.0f, +1.0f, -1.0f, -1.0f, +1.0f, +1.0f, -1.0f, -1.0f },
    { +1.0f, -1.0f, -1.0f, +1.0f, +1.0f, -1.0f, -1.0f, +1.0f },
    { +1.0f, +1.0f, +1.0f, +1.0f, -1.0f, -1.0f, -1.0f, -1.0f },
    { +1.0f, -1.0f, +1.0f, -1.0f, -1.0f, +1.0f, -1.0f, +1.0f },
    { +1.0f, +1.0f, -1.0f, -1.0f, -1.0f, -1.0f, +1.0f, +1.0f },
    { +1.0f, -1.0f, -1.0f, +1.0f, -1.0f, +1.0f, +1.0f, -1.0f },
};

constexpr int sorvel_stage_count = 5;
constexpr int sorvel_tap_count = 8;

struct Sorvel_Engine {
    float tap_feedback;                      // gain of a tap's previous output written back into its line
    float diffusion_mix;                     // 0..1, how far each stage's output replaces the engine input
    float householder;                       // 0..1, amount of the reflection across the tap outputs
    float tap_gains[sorvel_tap_count];       // output gain per tap, 0.125 from set-up on, never changed
    float tap_norm;                          // sqrt(sum of tap_gains × 0.5), divides both outputs; set with them
    int32_t tap_delays[sorvel_tap_count];    // tap delays in samples
    float lfo_rate;                          // tap LFO rate in Hz
    float lfo_depth;                         // tap LFO depth, in units of 0.025 of each tap delay
    Sorvel* stages[sorvel_stage_count];      // run in order, base times 0.025 s doubling to 0.4 s
    Delay_Line* tap_lines[sorvel_tap_count]; // one per tap
    Delay_Line_Lanes tap_rings;              // lane k writes tap line k and keeps its write index
    Buffer_Reader_Bank tap_readers;          // lane k reads tap line k
    float* tap_out;                          // 8 floats: the taps' latest reader outputs
    float* input;                            // 8 floats: the input pair spread over eight channels
    float* work;                             // 8 floats: the vector that runs through the stages
    float sample_rate;                       // Hz, as given to the set-up
    uint32_t counter;                        // samples processed since set-up; wraps at 2^32
};

// Clears the stage and carves its eight lines, line 0 first, spread over
// 1 .. 1 + seconds * sample_rate samples, and binds them to the stage's rings.
// A line that cannot be carved is left null, and the rings unbound; the
// engine set-up checks for that.
inline void sorvel_init(Sorvel* stage, Memory* memory, float sample_rate, float seconds) noexcept
{
    for (float& value : stage->shuffle)
        value = 0.0f;
    const float eighth = (sample_rate * seconds) * 0.125f;
    for (int i = 0; i < 8; ++i) {
        // Single precision in exactly this order: ((lo + eighth) - lo) is eighth
        // rounded to lo's precision, which decides lengths at high rates.
        const float lo = static_cast<float>(i) * eighth + 1.0f;
        const float length = lo + ((lo + eighth) - lo) * 0.97631067f;
        stage->lines[i] = delay_line_create(memory, truncate_sample_count(length));
    }
    for (Delay_Line* line : stage->lines)
        if (line == nullptr)
            return;
    delay_line_offset_lanes_init(&stage->rings, stage->lines);
}

// One sample of the stage, in place: vector holds the stage input on entry
// and the stage output on return.
inline void sorvel_process(Sorvel* stage, float* vector) noexcept
{
    // A stage line's length is its size, so the sample it replaces is its output.
    float y[8];
    delay_line_offset_lanes_exchange(&stage->rings, vector, y);

    const float shuffle[8] = { -y[1], y[0], y[2], y[4], y[7], y[5], -y[3], -y[6] };
    for (int j = 0; j < 8; ++j)
        stage->shuffle[j] = shuffle[j];

    // The full signed sum of every row, from 0 in column order; a butterfly
    // would round differently. The rows are summed side by side (column j
    // added to all eight sums at once), which keeps each row's order. The
    // products with +-1 are exact.
    const Float_Lanes first = lanes_load(shuffle);
    const Float_Lanes second = lanes_load(shuffle + 4);
    const Float_Lanes values[8] = { lanes_broadcast<0>(first), lanes_broadcast<1>(first), lanes_broadcast<2>(first),
        lanes_broadcast<3>(first), lanes_broadcast<0>(second), lanes_broadcast<1>(second), lanes_broadcast<2>(second),
        lanes_broadcast<3>(second) };
    Float_Lanes low = lanes_splat(0.0f);
    Float_Lanes high = lanes_splat(0.0f);
    for (int j = 0; j < 8; ++j) {
        low = low + lanes_load(hadamard[j]) * values[j];
        high = high + lanes_load(hadamard[j] + 4) * values[j];
    }
    lanes_store(vector, lanes_splat(0.5f) * low);
    lanes_store(vector + 4, lanes_splat(0.5f) * high);
}

// work[i] = (keep × work[i] − input[i]) × mix + input[i] for the eight
// channels, with keep = 1 − mix × 0.25.
inline void sorvel_pull_toward(float* work, const float* input, float keep, float mix) noexcept
{
    for (int i = 0; i < 8; i += lane_count) {
        const Float_Lanes in = lanes_load(input + i);
        lanes_store(work + i, (lanes_splat(keep) * lanes_load(work + i) - in) * lanes_splat(mix) + in);
    }
}

// Carves and initialises the whole engine: the record, each stage followed by
// its lines, tap_out, the tap lines, input and work, in that order. Returns
// null when the arena lacks room for any part; the arena is then left partly
// carved and the caller must treat itself as unprepared.
inline Sorvel_Engine* sorvel_engine_init(Memory* memory, float sample_rate, float tap_seconds) noexcept
{
    void* record = memory_alloc(memory, sizeof(Sorvel_Engine));
    if (record == nullptr)
        return nullptr;
    Sorvel_Engine* engine = new (record) Sorvel_Engine {};
    engine->sample_rate = sample_rate;

    const float base_seconds[sorvel_stage_count] = { 0.025f, 0.05f, 0.1f, 0.2f, 0.4f };
    for (int j = 0; j < sorvel_stage_count; ++j) {
        void* block = memory_alloc(memory, sizeof(Sorvel));
        if (block == nullptr)
            return nullptr;
        Sorvel* stage = new (block) Sorvel {};
        engine->stages[j] = stage;
        sorvel_init(stage, memory, sample_rate, base_seconds[j]);
        for (Delay_Line* line : stage->lines)
            if (line == nullptr)
                return nullptr;
    }

    engine->tap_out = static_cast<float*>(memory_alloc(memory, 8 * sizeof(float)));
    if (engine->tap_out == nullptr)
        return nullptr;

    const int32_t tap_length = truncate_sample_count(tap_seconds * sample_rate);
    for (int k = 0; k < sorvel_tap_count; ++k) {
        engine->tap_lines[k] = delay_line_create(memory, tap_length);
        if (engine->tap_lines[k] == nullptr)
            return nullptr;
        engine->tap_gains[k] = 0.125f;
    }
    delay_line_lanes_init(&engine->tap_rings, engine->tap_lines);
    float gain_sum = 0.0f;
    for (int k = 0; k < sorvel_tap_count; ++k)
        gain_sum = gain_sum + engine->tap_gains[k];
    engine->tap_norm = std::sqrt(gain_sum * 0.5f);

    buffer_reader_bank_init(&engine->tap_readers, engine->tap_lines, truncate_sample_count(0.02f * sample_rate));

    engine->input = static_cast<float*>(memory_alloc(memory, 8 * sizeof(float)));
    engine->work = static_cast<float*>(memory_alloc(memory, 8 * sizeof(float)));
    if (engine->input == nullptr || engine->work == nullptr)
        return nullptr;
    return engine;
}

// Sets the eight tap delays from the delay time: tap 0 carries the full
// delay, each further tap the previous one divided by 1 + (ratio - 1) * warp,
// rounded to the nearest integer, ties to even.
inline void sorvel_engine_set_tap_delays(
    Sorvel_Engine* engine, float delay_samples, float warp, float tap_spacing_ratio) noexcept
{
    const float factor = 1.0f / ((tap_spacing_ratio - 1.0f) * warp + 1.0f);
    float delay = delay_samples;
    engine->tap_delays[0] = round_to_int(delay);
    for (int k = 1; k < sorvel_tap_count; ++k) {
        delay = delay * factor;
        engine->tap_delays[k] = round_to_int(delay);
    }
}

// The sine of each tap's LFO this sample: tap k's runs at 1 - 0.01 k times the
// LFO rate. The angles are formed four taps at once; the sines stay one
// scalar call per tap.
inline void sorvel_tap_sines(const Sorvel_Engine* engine, float* sines) noexcept
{
    // The phase is formed in float from the counter, so it coarsens as the
    // counter grows (past 2^24 samples the counter itself rounds): that
    // rounding is part of the sound, kept rather than a wrapped phase.
    const float phase = (static_cast<float>(engine->counter) / engine->sample_rate) * 6.2831855f;
    bool moving = false; // whether any angle is other than +-0
    for (int base = 0; base < sorvel_tap_count; base += lane_count) {
        const Float_Lanes tap = lanes_to_floats(lanes_set(base, base + 1, base + 2, base + 3));
        const Float_Lanes angle
            = ((tap * lanes_splat(-0.01f) + lanes_splat(1.0f)) * lanes_splat(phase)) * lanes_splat(engine->lfo_rate);
        lanes_store(sines + base, angle);
        moving = moving || lanes_mask_bits(lanes_not_equal(angle, lanes_splat(0.0f))) != 0;
    }
    // sinf(+-0) is +-0: an LFO at rest, or at its first sample, needs no
    // sine. Otherwise all eight calls run back to back over the array, so
    // that nothing is held in registers across them: the same bits as
    // sparing the call for the odd angle of +-0, without a test per tap.
    if (! moving)
        return;
    for (int k = 0; k < sorvel_tap_count; ++k)
        sines[k] = std::sin(sines[k]);
}

// Each tap's target delay this sample from its LFO's sine: its delay, pulled
// down by up to twice its LFO depth, held within 0 .. its line's size.
inline void sorvel_tap_targets(const Sorvel_Engine* engine, const float* sines, float* targets) noexcept
{
    for (int base = 0; base < sorvel_tap_count; base += lane_count) {
        const Float_Lanes delay = lanes_to_floats(lanes_load(engine->tap_delays + base));
        const Float_Lanes depth = (lanes_splat(engine->lfo_depth) * delay) * lanes_splat(0.025f);
        const Float_Lanes target = (delay - depth) + lanes_load(sines + base) * depth;
        const Float_Lanes size = lanes_to_floats(lanes_load(engine->tap_readers.size + base));
        // target < 0 ? 0 : (target > size ? size : target)
        const Float_Lanes held = lanes_select(lanes_greater(target, size), size, target);
        lanes_store(targets + base, lanes_and_not(lanes_less(target, lanes_splat(0.0f)), held));
    }
}

// One sample of the engine. io holds the input pair on entry (channel 1 is 0
// in mono) and the output pair on return.
inline void sorvel_engine_process(Sorvel_Engine* engine, float* io) noexcept
{
    // The taps' sines come first: nothing else is yet held across their calls.
    float sines[sorvel_tap_count];
    sorvel_tap_sines(engine, sines);

    // The eight-float vectors are worked on in locals, which the compiler can
    // keep in registers (it cannot tell the arena's vectors from the lines),
    // and stored back into the record once they are final.
    float input[8];
    for (int i = 0; i < 8; i += 2) {
        input[i] = io[0];
        input[i + 1] = io[1];
    }

    // Each stage's output is pulled back toward the engine input, not toward
    // the stage's own input.
    float work[8];
    for (int i = 0; i < 8; ++i)
        work[i] = input[i];
    const float mix = engine->diffusion_mix;
    const float keep = 1.0f - mix * 0.25f;
    for (Sorvel* stage : engine->stages) {
        sorvel_process(stage, work);
        sorvel_pull_toward(work, input, keep, mix);
    }
    // Copied whole: the two arena vectors never overlap, which element-wise
    // stores would leave the compiler to check each sample.
    std::memcpy(engine->input, input, sizeof input);
    std::memcpy(engine->work, work, sizeof work);

    float taps[8];
    for (int k = 0; k < 8; ++k)
        taps[k] = engine->tap_out[k];
    float tap_sum = 0.0f;
    for (int k = 0; k < 8; ++k)
        tap_sum = tap_sum + taps[k];
    for (int k = 0; k < 8; ++k)
        taps[k] = taps[k] - (tap_sum * 0.25f) * engine->householder;

    // Each tap reads only its own line, which it writes first; so all eight
    // lines are written before the eight heads read side by side.
    float fed[sorvel_tap_count];
    const float feedback = engine->tap_feedback;
    for (int k = 0; k < sorvel_tap_count; ++k)
        fed[k] = taps[k] * feedback + work[k];
    delay_line_lanes_write(&engine->tap_rings, fed);
    const int32_t* writers = engine->tap_rings.write_index;

    float targets[sorvel_tap_count];
    sorvel_tap_targets(engine, sines, targets);

    float speeds[sorvel_tap_count];
    buffer_reader_bank_tracking_speeds(&engine->tap_readers, writers, targets, speeds);
    buffer_reader_bank_process(&engine->tap_readers, speeds, writers, taps);
    for (int k = 0; k < 8; ++k)
        engine->tap_out[k] = taps[k];

    const float norm = engine->tap_norm;
    const float* gains = engine->tap_gains;
    io[0] = ((((0.0f + taps[0] * gains[0]) + taps[2] * gains[2]) + taps[4] * gains[4]) + taps[6] * gains[6]) / norm;
    io[1] = ((((0.0f + taps[1] * gains[1]) + taps[3] * gains[3]) + taps[5] * gains[5]) + taps[7] * gains[7]) / norm;

    engine->counter = engine->counter + 1u;
}

} // namespace ostrane
