#pragma once

// Tempo vocabulary of the delay: the 31 note values a synced delay can take,
// and the conversion of a delay value in some time base into samples.
// Plain functions over immutable tables; safe from any thread.

#include <cmath>

namespace ostrane::tempo {

enum class Timebase : int {
    hertz = 0,    // one cycle of the given frequency
    seconds = 1,  // a time in seconds
    note = 2,     // an index into the note table
    note_alt = 3, // converted exactly as note
};

constexpr int note_count = 31;

// Note texts by increasing length, "1/128" first and "8/1" last.
inline const char* const* get_note_duration_strings() noexcept
{
    static const char* const strings[note_count] = {
        "1/128",
        "1/64T",
        "1/128D",
        "1/64",
        "1/32T",
        "1/64D",
        "1/32",
        "1/16T",
        "1/32D",
        "1/16",
        "1/8T",
        "1/16D",
        "1/8",
        "1/4T",
        "1/8D",
        "1/4",
        "1/2T",
        "1/4D",
        "1/2",
        "1/1T",
        "1/2D",
        "1/1",
        "2/1T",
        "1/1D",
        "2/1",
        "4/1T",
        "2/1D",
        "4/1",
        "8/1T",
        "4/1D",
        "8/1",
    };
    return strings;
}

// Length of each note value in beats (quarter notes), the float nearest the
// exact fraction. Same order as the texts.
inline const float* get_note_duration_multipliers() noexcept
{
    static const float note_duration_multiplier[note_count] = {
        1.0f / 32.0f,
        1.0f / 24.0f,
        3.0f / 64.0f,
        1.0f / 16.0f,
        1.0f / 12.0f,
        3.0f / 32.0f,
        1.0f / 8.0f,
        1.0f / 6.0f,
        3.0f / 16.0f,
        1.0f / 4.0f,
        1.0f / 3.0f,
        3.0f / 8.0f,
        1.0f / 2.0f,
        2.0f / 3.0f,
        3.0f / 4.0f,
        1.0f,
        4.0f / 3.0f,
        3.0f / 2.0f,
        2.0f,
        8.0f / 3.0f,
        3.0f,
        4.0f,
        16.0f / 3.0f,
        6.0f,
        8.0f,
        32.0f / 3.0f,
        12.0f,
        16.0f,
        64.0f / 3.0f,
        24.0f,
        32.0f,
    };
    return note_duration_multiplier;
}

// Samples per beat at the given tempo: bpm / 60 first, then the quotient.
inline float samples_per_beat(float bpm, float sample_rate) noexcept
{
    return sample_rate / (bpm / 60.0f);
}

// Delay length in samples, not rounded. For the note time bases the rounded
// index must lie in 0..30; callers pass a choice index of the tempo parameter.
inline float to_sample_count(Timebase timebase, float value, float bpm, float sample_rate) noexcept
{
    switch (timebase) {
    case Timebase::hertz:
        return sample_rate / value;
    case Timebase::seconds:
        return value * sample_rate;
    case Timebase::note:
    case Timebase::note_alt: {
        const int index = static_cast<int>(std::roundf(value));
        return samples_per_beat(bpm, sample_rate) * get_note_duration_multipliers()[index];
    }
    }
    return 0.0f;
}

} // namespace ostrane::tempo
