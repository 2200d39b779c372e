/*
 * Checks the tempo tables and ostrane::tempo::to_sample_count. The tables hold 31 note names and
 * beat multipliers from 1/128 to eight whole notes. The conversion turns a note index, seconds or
 * hertz into samples, and the tests cover rounding of fractional indices, the note_alt alias,
 * unknown timebases and zero divisors.
 */
#include "ostrane/tempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using ostrane::tempo::Timebase;
using ostrane::tempo::to_sample_count;

TEST(Tempo, NoteTableRunsFromOneHundredTwentyEighthToEightWholeNotes)
{
    const auto* strings = ostrane::tempo::get_note_duration_strings();
    const char* expected[] = { "1/128", "1/64T", "1/128D", "1/64", "1/32T", "1/64D", "1/32", "1/16T", "1/32D", "1/16",
        "1/8T", "1/16D", "1/8", "1/4T", "1/8D", "1/4", "1/2T", "1/4D", "1/2", "1/1T", "1/2D", "1/1", "2/1T", "1/1D",
        "2/1", "4/1T", "2/1D", "4/1", "8/1T", "4/1D", "8/1" };
    ASSERT_EQ(ostrane::tempo::note_count, 31);
    for (int i = 0; i < ostrane::tempo::note_count; ++i)
        EXPECT_STREQ(strings[i], expected[i]) << "index " << i;
}

TEST(Tempo, NoteLengthsAreTheNearestFloatsAndStrictlyIncrease)
{
    const auto* beats = ostrane::tempo::get_note_duration_multipliers();
    // Lengths are counted in quarter-note beats, so index 15, "1/4", is 1. A triplet is two thirds
    // and a dotted note three halves of its plain value: 1/64T is 2/3 of 1/16.
    const double exact[] = { 1.0 / 32, 1.0 / 24, 3.0 / 64, 1.0 / 16, 1.0 / 12, 3.0 / 32, 1.0 / 8, 1.0 / 6, 3.0 / 16,
        1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2, 2.0 / 3, 3.0 / 4, 1.0, 4.0 / 3, 3.0 / 2, 2.0, 8.0 / 3, 3.0, 4.0, 16.0 / 3,
        6.0, 8.0, 32.0 / 3, 12.0, 16.0, 64.0 / 3, 24.0, 32.0 };
    for (int i = 0; i < ostrane::tempo::note_count; ++i) {
        // Each entry must equal the exact ratio rounded once to float, not a value built up from
        // other floats.
        EXPECT_EQ(beats[i], static_cast<float>(exact[i])) << "index " << i;
        if (i > 0) {
            EXPECT_GT(beats[i], beats[i - 1]) << "index " << i;
        }
    }
}

TEST(Tempo, ConvertsEachTimebaseToSamples)
{
    struct Case {
        Timebase timebase;
        float value, bpm, sampleRate, expected;
    };
    // Note index 15 at 120 bpm is 1 beat of 0.5 s, which is 24000 samples at 48 kHz; index 0 is
    // 1/32 beat, giving 750. Seconds multiply by the rate and hertz divide it: 44100 / 2 = 22050.
    const Case cases[] = {
        { Timebase::note, 15.0f, 120.0f, 48000.0f, 24000.0f },
        { Timebase::note, 0.0f, 120.0f, 48000.0f, 750.0f },
        { Timebase::note, 1.0f, 120.0f, 48000.0f, 1000.0f },
        { Timebase::note, 2.0f, 120.0f, 48000.0f, 1125.0f },
        { Timebase::note, 13.0f, 120.0f, 48000.0f, 16000.0f },
        { Timebase::note, 30.0f, 120.0f, 48000.0f, 768000.0f },
        { Timebase::seconds, 0.25f, 120.0f, 48000.0f, 12000.0f },
        { Timebase::hertz, 2.0f, 120.0f, 44100.0f, 22050.0f },
        // Halves round away from zero.
        { Timebase::note, 14.5f, 120.0f, 48000.0f, 24000.0f },
        { Timebase::note, 13.5f, 120.0f, 48000.0f, 18000.0f },
        { Timebase::note, 14.49f, 120.0f, 48000.0f, 18000.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.timebase)) + " " + std::to_string(c.value));
        EXPECT_EQ(to_sample_count(c.timebase, c.value, c.bpm, c.sampleRate), c.expected);
    }
}

TEST(Tempo, NoteAltMatchesNoteAndUnknownTimebasesGiveZero)
{
    // Quarter steps cover fractional indices as well as whole ones, at three tempos.
    for (float value = 0.0f; value <= 30.0f; value += 0.25f)
        for (float bpm : { 33.0f, 120.0f, 187.5f })
            EXPECT_EQ(to_sample_count(Timebase::note_alt, value, bpm, 44100.0f),
                to_sample_count(Timebase::note, value, bpm, 44100.0f));
    // 4 and -1 lie outside the named timebases and must give 0.
    EXPECT_EQ(to_sample_count(static_cast<Timebase>(4), 3.0f, 120.0f, 48000.0f), 0.0f);
    EXPECT_EQ(to_sample_count(static_cast<Timebase>(-1), 3.0f, 120.0f, 48000.0f), 0.0f);
}

TEST(Tempo, ZeroTempoOrFrequencyGivesInfinity)
{
    EXPECT_TRUE(std::isinf(to_sample_count(Timebase::note, 15.0f, 0.0f, 48000.0f)));
    EXPECT_TRUE(std::isinf(to_sample_count(Timebase::hertz, 0.0f, 120.0f, 48000.0f)));
}
