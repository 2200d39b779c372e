#include "ostrane/buffer_reader.h"

#include "float_bits.h"
#include "jump_test_table.h"
#include "reference_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using ostrane::Buffer_Reader;
using ostrane::buffer_reader_init;
using ostrane::buffer_reader_process;
using testing_support::bitsOf;

namespace {

// The weight of the head sample at a distance from the writer: a raised
// cosine over the span, squared, written out here the plain way.
float fadeWeight(float dist, float span)
{
    const float c = std::cos(3.1415927f * (1.0f - std::fmin(span, dist) / span));
    return (0.5f * c + 0.5f) * (0.5f * c + 0.5f);
}

// A line holding 10, 11, 12, ... with the writer parked far from the head.
struct Ramp {
    static constexpr int32_t size = 1000;
    static constexpr int32_t farWriter = 500;
    std::vector<float> data;
    Buffer_Reader reader {};

    Ramp()
    {
        for (int32_t i = 0; i < size; ++i)
            data.push_back(static_cast<float>(i + 10));
        buffer_reader_init(&reader, 4);
    }

    float process(float speed) { return buffer_reader_process(&reader, speed, data.data(), size, farWriter); }
};

} // namespace

TEST(BufferReader, InitResetsEverythingButTheWindow)
{
    Buffer_Reader reader { 3, 2.5f, 17, { 1.0f, 2.0f, 3.0f, 4.0f }, 2 };
    buffer_reader_init(&reader, 882);
    EXPECT_EQ(reader.window, 882);
    EXPECT_EQ(reader.accumulator, 0.0f);
    EXPECT_EQ(reader.read_index, 0);
    EXPECT_EQ(reader.history_index, 0);
    for (float sample : reader.history)
        EXPECT_EQ(sample, 0.0f);
}

TEST(BufferReader, FreshReaderReturnsZeroAndOnlyFillsTheAccumulator)
{
    Ramp ramp;
    for (float speed : { 1.0f, 0.5f, 2.0f, 0.0f, -1.0f, 1.5f }) {
        SCOPED_TRACE(speed);
        buffer_reader_init(&ramp.reader, 100);
        EXPECT_EQ(ramp.process(speed), 0.0f);
        EXPECT_EQ(ramp.reader.accumulator, std::fabs(speed));
        EXPECT_EQ(ramp.reader.read_index, 0);
        EXPECT_EQ(ramp.reader.history_index, 0);
    }
}

TEST(BufferReader, CrossfadeFollowsSpeedAndWindow)
{
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float speed;
        int32_t window;
        float span;
        int32_t offset;
        float threshold;
        int32_t direction;
    };
    const Case cases[] = {
        { 1.0f, 100, 1.0f, 1, 0.0f, 1 },
        { 0.5f, 100, 50.0f, -50, 1.0f, 1 },
        { 2.0f, 100, 100.0f, 100, 0.0f, 1 },
        { 0.0f, 100, 100.0f, -100, infinity, 1 },
        { -1.0f, 100, 100.0f, -100, 2.0f, -1 },
        { 1.5f, 100, 50.0f, 50, 0.0f, 1 }, // threshold: the ceiling of -1/3
        { 0.25f, 10, 7.5f, -7, 3.0f, 1 },  // a fractional span jumps by its whole part
        { 0.995f, 100, 1.0f, -1, 1.0f, 1 },
        { -2.0f, 0, 1.0f, -1, 2.0f, -1 }, // window 0: the span is one slot
        { 2.0f, 0, 1.0f, 1, 0.0f, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed << " window " << c.window);
        const auto fade = ostrane::buffer_reader_crossfade(c.window, c.speed);
        EXPECT_EQ(fade.span, c.span);
        EXPECT_EQ(fade.offset, c.offset);
        EXPECT_EQ(std::ceil(fade.quotient), c.threshold);
        EXPECT_EQ(fade.direction, c.direction);
    }
}

TEST(BufferReader, ThresholdIsTheCeilingOfTheSpeedQuotientAtEverySpeed)
{
    // Speeds from 1 up skip the division; their threshold must still equal
    // the ceiling of (1 - s) / |s|, including right below and above 2^24.
    auto literal = [](float s) { return std::ceil((1.0f - s) / std::fabs(s)); };
    std::vector<float> speeds = { 1.0f, std::nextafter(1.0f, 2.0f), 1.5f, 2.0f, 16777215.0f, 16777216.0f, 33554432.0f,
        std::nextafter(1.0f, 0.0f), 0.5f, 0.0f, -0.0f, -1.0f, -2.0f, 1.0e-30f };
    std::mt19937 random(11);
    std::uniform_real_distribution<float> exponent(0.0f, 26.0f);
    for (int i = 0; i < 100000; ++i)
        speeds.push_back(std::exp2(exponent(random)));
    for (float speed : speeds) {
        const float threshold = std::ceil(ostrane::buffer_reader_crossfade(960, speed).quotient);
        ASSERT_TRUE(threshold == literal(speed) || (std::isnan(threshold) && std::isnan(literal(speed)))) << speed;
    }
}

// The head tests dist - 1 < quotient (in double) in place of dist <=
// ceil(quotient); for every whole distance a line can hold the two must agree,
// beyond 2^24 slots too, where floats are whole and even.
TEST(BufferReader, JumpTestOnTheQuotientAgreesWithTheThreshold)
{
    const std::vector<float> distances = testing_support::jumpTestDistances();
    for (float s : testing_support::jumpTestSpeeds()) {
        const auto fade = ostrane::buffer_reader_crossfade(960, s);
        for (float dist : distances)
            ASSERT_EQ(static_cast<double>(dist) - 1.0 < fade.quotient, dist <= std::ceil(fade.quotient))
                << "speed " << s << " dist " << dist;
    }
}

TEST(BufferReader, FadeWeightIsExactlyOneFromASpanAwayAndZeroOnTheWriter)
{
    // A head a span or more from the writer must store its own sample
    // unchanged, and one on the writer the jump target's alone.
    for (float span = 1.0f; span < 40000.0f; span = span * 1.37f + 0.3f) {
        EXPECT_EQ(ostrane::buffer_reader_fade_weight(span, span), 1.0f) << span;
        EXPECT_EQ(ostrane::buffer_reader_fade_weight(span * 2.0f + 1.0f, span), 1.0f) << span;
        EXPECT_EQ(ostrane::buffer_reader_fade_weight(0.0f, span), 0.0f) << span;
    }
}

TEST(BufferReader, FadeWeightIsTheRaisedCosineBitForBitAtEveryDistance)
{
    for (float span : { 1.0f, 1.5f, 7.0f, 960.0f, 2400.0f, 19200.0f }) {
        for (float dist = 0.0f; dist <= span + 2.0f; dist += std::max(1.0f, std::floor(span / 97.0f))) {
            ASSERT_EQ(bitsOf(ostrane::buffer_reader_fade_weight(dist, span)), bitsOf(fadeWeight(dist, span)))
                << "distance " << dist << " of span " << span;
        }
    }
}

TEST(BufferReader, UnitSpeedTakesOneStepPerCallAndLagsTwoCalls)
{
    Ramp ramp;
    std::vector<float> stored;
    for (int call = 0; call < 20; ++call) {
        const float out = ramp.process(1.0f);
        if (call > 0) {
            EXPECT_EQ(ramp.reader.read_index, call);
            stored.push_back(ramp.reader.history[(ramp.reader.history_index + 3) & 3]);
        }
        EXPECT_EQ(ramp.reader.accumulator, 1.0f); // the position t was 0
        if (call >= 3) {
            EXPECT_EQ(out, stored[static_cast<size_t>(call - 3)]) << call;
            EXPECT_EQ(out, ramp.data[static_cast<size_t>(call - 3)]) << call;
        }
    }
}

TEST(BufferReader, HalfSpeedStepsEverySecondCallAndInterpolatesHalfway)
{
    Ramp ramp;
    for (int call = 0; call < 30; ++call) {
        const float out = ramp.process(0.5f);
        const int steps = call / 2;
        EXPECT_EQ(ramp.reader.read_index, steps) << call;
        // On a ramp the Hermite curve is the straight line through y1 and y2.
        const float t = call % 2 == 1 ? 0.5f : 0.0f;
        if (steps >= 4) {
            EXPECT_EQ(out, ramp.data[static_cast<size_t>(steps - 3)] + t) << call;
        }
    }
}

TEST(BufferReader, SlowHeadsFollowAQuadraticExactly)
{
    // Catmull-Rom reproduces any quadratic: its tangents, the central
    // differences, are exact there and the cubic term vanishes. The line holds
    // f at whole positions and the head reads f between them, three slots
    // behind its steps. Every value and position here is a short binary
    // fraction, so the float arithmetic is exact and so must the output be.
    const auto f = [](float x) { return (0.5f * x - 3.0f) * x + 10.0f; };
    std::vector<float> data;
    for (int32_t i = 0; i < 1000; ++i)
        data.push_back(f(static_cast<float>(i)));

    for (float speed : { 0.25f, 0.5f, 0.75f }) {
        SCOPED_TRACE(speed);
        Buffer_Reader reader {};
        buffer_reader_init(&reader, 4);
        for (int call = 0; call < 200; ++call) {
            const float out = buffer_reader_process(&reader, speed, data.data(), 1000, 500);
            const float position = static_cast<float>(call) * speed - 3.0f;
            if (position >= 1.0f) {
                ASSERT_EQ(out, f(position)) << "call " << call;
            }
        }
    }
}

TEST(BufferReader, DoubleSpeedTakesTwoStepsPerCallWithoutInterpolating)
{
    Ramp ramp;
    for (int call = 0; call < 20; ++call) {
        const float out = ramp.process(2.0f);
        EXPECT_EQ(ramp.reader.read_index, 2 * call);
        EXPECT_EQ(ramp.reader.accumulator, 2.0f);
        if (call >= 2) {
            EXPECT_EQ(out, ramp.data[static_cast<size_t>(2 * call - 3)]) << call;
        }
    }
}

TEST(BufferReader, FadesTowardTheJumpTargetAsTheWriterNears)
{
    struct Case {
        float speed;
        int32_t window;
        int32_t dist; // slots between head and writer, counted in the direction they close
        bool jumps;
    };
    const Case cases[] = {
        // Slower than the writer: span 4, jump back 4 at a distance of 1 or less.
        { 0.5f, 8, 0, true },
        { 0.5f, 8, 1, true },
        { 0.5f, 8, 2, false },
        { 0.5f, 8, 3, false },
        { 0.5f, 8, 4, false },
        { 0.5f, 8, 100, false },
        // Backwards: span 100, jump back 100 at a distance of 2 or less.
        { -1.0f, 100, 2, true },
        { -1.0f, 100, 3, false },
        { -1.0f, 100, 99, false },
        // Faster than the writer: span 50, jump ahead 50 only on the writer.
        { 1.5f, 100, 0, true },
        { 1.5f, 100, 1, false },
        { 1.5f, 100, 50, false },
        { 1.5f, 100, 51, false },
    };
    constexpr int32_t size = 400;
    constexpr int32_t head = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed << " dist " << c.dist);
        const auto fade = ostrane::buffer_reader_crossfade(c.window, c.speed);
        // A head sample that b + (a - b) cannot give back exactly.
        std::vector<float> data(size, 0.25f);
        const float a = 3.0e-9f;
        const float b = 1.0f;
        data[head] = a;
        data[static_cast<size_t>(head + fade.offset)] = b;

        Buffer_Reader reader {};
        buffer_reader_init(&reader, c.window);
        reader.read_index = head;
        reader.accumulator = 1.0f;
        const int32_t writer = c.speed < 1.0f ? head - c.dist : head + c.dist;
        buffer_reader_process(&reader, c.speed, data.data(), size, writer);

        const float w = fadeWeight(static_cast<float>(c.dist), fade.span);
        const float faded = reader.history[0];
        EXPECT_EQ(bitsOf(faded), bitsOf(b + (a - b) * w));
        if (c.dist == 0) {
            EXPECT_EQ(faded, b);
        }
        if (static_cast<float>(c.dist) >= fade.span) {
            EXPECT_EQ(faded, b + (a - b));
        }
        EXPECT_EQ(reader.read_index, c.jumps ? head + fade.offset : head + fade.direction);
    }
}

TEST(BufferReader, BackwardsHeadJumpsBackWhenTheWriterCatchesUp)
{
    constexpr int32_t size = 1000;
    std::vector<float> data(size, 0.0f);
    Buffer_Reader reader {};
    buffer_reader_init(&reader, 100);

    // The writer moves one slot forward per call while the head moves one
    // back, so their distance shrinks by two per call, from 98 down to the
    // threshold of 2.
    int jumps = 0;
    for (int call = 0; call < 60; ++call) {
        const int32_t before = reader.read_index;
        const int32_t writer = 901 + call;
        buffer_reader_process(&reader, -1.0f, data.data(), size, writer);
        if (call == 0)
            continue;
        const int32_t moved = ostrane::wrap_index(reader.read_index - before, size);
        if (moved == size - 100) {
            ++jumps;
            EXPECT_EQ(call, 49);
            EXPECT_EQ(ostrane::wrap_index(before - writer, size), 2);
        } else {
            EXPECT_EQ(moved, size - 1) << call;
        }
    }
    EXPECT_EQ(jumps, 1);
}

TEST(BufferReader, StoppedHeadJumpsForItsLastStepsAndThenHolds)
{
    Ramp ramp;
    buffer_reader_init(&ramp.reader, 100);
    ramp.reader.read_index = 600;
    ramp.reader.accumulator = 2.5f;
    const float first = ramp.process(0.0f);
    EXPECT_EQ(ramp.reader.read_index, 400); // two steps, each a jump of -100
    EXPECT_EQ(ramp.reader.accumulator, 0.5f);
    for (int call = 0; call < 5; ++call) {
        EXPECT_EQ(bitsOf(ramp.process(0.0f)), bitsOf(first));
        EXPECT_EQ(ramp.reader.read_index, 400);
    }
}

TEST(TrackingSpeed, SteersTowardTheTargetWithinHalfAndDoubleSpeed)
{
    struct Case {
        int32_t size, write, read;
        float target, expected;
    };
    const Case cases[] = {
        { 9600, 5000, 4000, 998.0f, 1.0f },  // 2 samples behind its target
        { 9600, 5000, 4000, 1002.0f, 1.0f }, // 2 samples too close
        { 9600, 5000, 4000, 997.5f, 1.00125f },
        { 9600, 5000, 4000, 1002.5f, 0.99875f },
        { 9600, 5000, 0, 0.0f, 2.0f },    // 5000 behind
        { 9600, 3000, 0, 6000.0f, 0.5f }, // 3000 too close
        { 9600, 2000, 0, 0.0f, 2.0f },    // error 2000: exactly 2
        { 9600, 1999, 0, 0.0f, 1.9995f },
        { 9600, 100, 9500, 200.0f, 1.0f }, // the head is ahead of the writer in the ring
        { 9600, 0, 0, 0.0f, 1.0f },
        { 9600, 0, 0, std::numeric_limits<float>::quiet_NaN(), 1.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.write << " " << c.read << " " << c.target);
        EXPECT_EQ(ostrane::tracking_speed(c.size, c.write, c.read, c.target), c.expected);
    }
}

TEST(BufferReader, MatchesThePlainRuleBitForBit)
{
    // A line written every sample with noise, read at constant, gliding and
    // tracking speeds; every output and every field must match the plain rule.
    // The writer is handed over as the slot written next, or, as the pitch
    // lines do, one slot earlier and unfolded.
    struct Scenario {
        const char* name;
        int32_t size, window;
        float (*speedAt)(int sample, int32_t size, int32_t write, int32_t read);
        int32_t writerLag = 0;
    };
    const Scenario scenarios[] = {
        { "half", 4800, 960, [](int, int32_t, int32_t, int32_t) { return 0.5f; } },
        { "unit", 4800, 960, [](int, int32_t, int32_t, int32_t) { return 1.0f; } },
        { "double", 4800, 960, [](int, int32_t, int32_t, int32_t) { return 2.0f; } },
        { "reverse", 4800, 960, [](int, int32_t, int32_t, int32_t) { return -1.0f; } },
        { "reverse double", 997, 399, [](int, int32_t, int32_t, int32_t) { return -2.0f; } },
        { "one and a half", 4800, 960, [](int, int32_t, int32_t, int32_t) { return 1.5f; } },
        { "stopped", 300, 120, [](int, int32_t, int32_t, int32_t) { return 0.0f; } },
        { "glide through zero", 3000, 1200,
            [](int sample, int32_t, int32_t, int32_t) {
                return -2.0f + 4.0f * static_cast<float>(sample) / 40000.0f;
            } },
        { "tracking", 9600, 960,
            [](int sample, int32_t size, int32_t write, int32_t read) {
                const float target = 4000.0f + 3000.0f * std::sin(static_cast<float>(sample) * 0.0007f);
                return reference::trackingSpeed(size, write, read, target);
            } },
        { "window 0", 500, 0, [](int sample, int32_t, int32_t, int32_t) { return sample % 7 < 3 ? 0.5f : -1.5f; } },
        { "pitch", 4000, 1600,
            [](int sample, int32_t, int32_t, int32_t) { return std::sin(static_cast<float>(sample) * 0.0003f) * 2.2f; },
            1 },
    };

    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        std::vector<float> data(static_cast<size_t>(scenario.size), 0.0f);
        int32_t write = 0;
        Buffer_Reader reader {};
        buffer_reader_init(&reader, scenario.window);
        reference::Reader expected;
        expected.window = scenario.window;

        for (int sample = 0; sample < 40000; ++sample) {
            const float speed = scenario.speedAt(sample, scenario.size, write, reader.read_index);
            const int32_t writer = write - scenario.writerLag;
            const float out = buffer_reader_process(&reader, speed, data.data(), scenario.size, writer);
            const float want = reference::read(expected, speed, data.data(), scenario.size, writer);
            ASSERT_EQ(bitsOf(out), bitsOf(want)) << "sample " << sample;
            ASSERT_EQ(reader.read_index, expected.readIndex) << "sample " << sample;
            ASSERT_EQ(bitsOf(reader.accumulator), bitsOf(expected.accumulator)) << "sample " << sample;
            ASSERT_EQ(reader.history_index, expected.historyIndex) << "sample " << sample;
            data[static_cast<size_t>(write)] = noise(random);
            write = write + 1 == scenario.size ? 0 : write + 1;
        }
    }
}

TEST(TrackingSpeed, MatchesThePlainRuleBitForBit)
{
    std::mt19937 random(99);
    std::uniform_int_distribution<int32_t> slot(0, 9599);
    std::uniform_real_distribution<float> target(-100.0f, 9700.0f);
    for (int i = 0; i < 100000; ++i) {
        const int32_t write = slot(random);
        const int32_t read = slot(random);
        const float t = target(random);
        ASSERT_EQ(bitsOf(ostrane::tracking_speed(9600, write, read, t)),
            bitsOf(reference::trackingSpeed(9600, write, read, t)));
    }
}
