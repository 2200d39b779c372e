#include "ostrane/buffer_reader_bank.h"

#include "float_bits.h"
#include "jump_test_table.h"
#include "test_arena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using ostrane::Buffer_Reader;
using ostrane::Buffer_Reader_Bank;
using ostrane::buffer_reader_bank_lanes;
using ostrane::Delay_Line;
using testing_support::bitsOf;

namespace {

constexpr int lanes = buffer_reader_bank_lanes;

// Eight lines of noise in one arena, each written once per call like a line
// in use, with eight single heads beside the bank to hold it to.
struct EightLines {
    TestArena arena { 1u << 20 };
    Delay_Line* lines[lanes] = {};
    Buffer_Reader singles[lanes] = {};
    Buffer_Reader_Bank bank {};
    std::mt19937 random { 7 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };

    EightLines(const int32_t (&sizes)[lanes], int32_t window)
    {
        for (int k = 0; k < lanes; ++k) {
            lines[k] = ostrane::delay_line_create(&arena.memory, sizes[k]);
            for (int32_t i = 0; i < sizes[k]; ++i)
                lines[k]->data[i] = noise(random);
            ostrane::buffer_reader_init(&singles[k], window);
        }
        ostrane::buffer_reader_bank_init(&bank, lines, window);
    }

    void writeEveryLine()
    {
        for (Delay_Line* line : lines)
            ostrane::delay_line_write(line, noise(random));
    }

    void readWriters(int32_t* positions) const
    {
        for (int k = 0; k < lanes; ++k)
            positions[k] = lines[k]->write_index;
    }

    // One call of the bank at these speeds, each lane's output held to its
    // single head's, then one write to every line.
    void readAndCompare(const float (&speeds)[lanes], int call)
    {
        int32_t writers[lanes];
        readWriters(writers);
        float out[lanes];
        ostrane::buffer_reader_bank_process(&bank, speeds, writers, out);
        for (int k = 0; k < lanes; ++k) {
            const float single
                = ostrane::buffer_reader_process(&singles[k], speeds[k], lines[k]->data, lines[k]->size, writers[k]);
            ASSERT_EQ(bitsOf(out[k]), bitsOf(single)) << "call " << call << ", lane " << k;
        }
        writeEveryLine();
    }
};

// Lane k of the bank holds exactly the state of single head k, its history
// compared from the oldest entry on.
void expectLanesMatchSingles(const EightLines& eight)
{
    for (int k = 0; k < lanes; ++k) {
        SCOPED_TRACE(k);
        const Buffer_Reader lane = ostrane::buffer_reader_bank_lane(&eight.bank, k);
        const Buffer_Reader& single = eight.singles[k];
        EXPECT_EQ(bitsOf(lane.accumulator), bitsOf(single.accumulator));
        EXPECT_EQ(lane.read_index, single.read_index);
        for (int age = 0; age < 4; ++age)
            EXPECT_EQ(bitsOf(lane.history[age]), bitsOf(single.history[(single.history_index + age) & 3]));
    }
}

} // namespace

TEST(BufferReaderBank, InitBindsEachLaneToItsLineAndResetsItsHead)
{
    EightLines eight({ 10, 11, 12, 13, 14, 15, 16, 17 }, 3);
    for (int k = 0; k < lanes; ++k) {
        EXPECT_EQ(eight.bank.data[k], eight.lines[k]->data);
        EXPECT_EQ(eight.bank.size[k], 10 + k);
        const Buffer_Reader lane = ostrane::buffer_reader_bank_lane(&eight.bank, k);
        EXPECT_EQ(lane.window, 3);
        EXPECT_EQ(lane.accumulator, 0.0f);
        EXPECT_EQ(lane.read_index, 0);
        for (float sample : lane.history)
            EXPECT_EQ(sample, 0.0f);
    }
}

TEST(BufferReaderBank, SetLaneAndLaneRoundTripASingleHead)
{
    EightLines eight({ 10, 10, 10, 10, 10, 10, 10, 10 }, 3);
    const Buffer_Reader head { 3, 0.25f, 7, { 1.0f, 2.0f, 3.0f, 4.0f }, 2 };
    ostrane::buffer_reader_bank_set_lane(&eight.bank, 5, head);
    const Buffer_Reader lane = ostrane::buffer_reader_bank_lane(&eight.bank, 5);
    EXPECT_EQ(lane.accumulator, 0.25f);
    EXPECT_EQ(lane.read_index, 7);
    const float oldestFirst[4] = { 3.0f, 4.0f, 1.0f, 2.0f };
    for (int age = 0; age < 4; ++age)
        EXPECT_EQ(lane.history[age], oldestFirst[age]);
    EXPECT_EQ(lane.history_index, 0);
}

TEST(BufferReaderBank, EachLaneMatchesASingleHeadBitForBit)
{
    struct Case {
        const char* name;
        int32_t window;
        int32_t sizes[lanes];
        float speeds[lanes];
        float wobble; // speeds swing by this much, each lane at its own rate
        int calls;
    };
    const Case cases[] = {
        { "unit speed", 4, { 1000, 1001, 999, 500, 64, 2000, 1500, 777 }, { 1, 1, 1, 1, 1, 1, 1, 1 }, 0.0f, 4000 },
        { "below, at and above 1", 16, { 97, 113, 128, 250, 331, 400, 512, 1024 },
            { 0.5f, 0.75f, 0.999f, 1.0f, 1.0001f, 1.5f, 2.0f, 1.25f }, 0.0f, 6000 },
        { "backwards and stopped", 20, { 97, 113, 128, 250, 331, 400, 512, 1024 },
            { -1.0f, -2.0f, -0.5f, 0.0f, -0.0f, -1.5f, 0.25f, -0.001f }, 0.0f, 6000 },
        { "gliding through 0", 30, { 300, 310, 320, 330, 340, 350, 360, 370 },
            { 0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.1f, -0.1f, 0.0f }, 1.5f, 20000 },
        { "window of 0", 0, { 50, 60, 70, 80, 90, 100, 110, 120 }, { 0.5f, 1.0f, 2.0f, -1.0f, 0.0f, 1.5f, 0.7f, -2.0f },
            0.2f, 3000 },
        { "frequent writer meetings", 3, { 8, 9, 10, 11, 12, 13, 14, 15 },
            { 0.5f, 0.9f, 1.0f, 1.1f, 1.9f, 2.0f, -1.0f, 0.3f }, 0.1f, 5000 },
        { "faster than the writer, meeting it often", 5, { 20, 21, 22, 23, 24, 25, 26, 27 },
            { 1.0001f, 1.1f, 1.01f, 1.15f, 1.25f, 1.9f, 1.05f, 1.7f }, 0.0f, 5000 },
        { "in and out of the faster speeds", 6, { 30, 31, 32, 33, 34, 35, 36, 37 },
            { 1.05f, 1.08f, 1.1f, 1.3f, 1.02f, 1.06f, 1.09f, 1.5f }, 0.1f, 8000 },
        { "long run near unit speed", 240, { 9600, 9601, 8820, 4000, 5000, 6000, 7000, 9599 },
            { 1.0f, 0.999f, 1.001f, 0.9f, 1.1f, 0.5f, 2.0f, 1.0f }, 0.05f, 100000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EightLines eight(c.sizes, c.window);
        for (int call = 0; call < c.calls; ++call) {
            float speeds[lanes];
            for (int k = 0; k < lanes; ++k)
                speeds[k] = c.speeds[k] + c.wobble * static_cast<float>(std::sin(0.001 * call * (k + 1)));
            ASSERT_NO_FATAL_FAILURE(eight.readAndCompare(speeds, call));
        }
        expectLanesMatchSingles(eight);
    }
}

TEST(BufferReaderBank, UnitSpeedCallsAfterFasterOnesMatchSingleHeadsBitForBit)
{
    // Most calls every lane runs at exactly 1, the tracking rule's resting
    // speed; now and then some lanes run faster or slower first, so that the
    // resting calls after them meet carried accumulators (two steps in some
    // lanes, none in others) and heads on or just past their writers.
    const float bursts[3][lanes] = {
        { 2.0f, 1.0f, 1.7f, 1.0f, 1.0f, 1.99f, 1.0f, 1.3f },
        { 0.5f, 1.0f, 1.0f, 0.25f, 1.0f, 1.0f, 0.0f, 1.0f },
        { 1.0f, 2.0f, 1.0f, 1.0f, 1.5f, 1.0f, 1.0f, 1.0f },
    };
    EightLines eight({ 8, 9, 10, 11, 64, 65, 300, 1000 }, 3);
    for (int call = 0; call < 20000; ++call) {
        float speeds[lanes];
        for (int k = 0; k < lanes; ++k)
            speeds[k] = call % 7 == 0 ? bursts[(call / 7) % 3][k] : 1.0f;
        ASSERT_NO_FATAL_FAILURE(eight.readAndCompare(speeds, call));
    }
    expectLanesMatchSingles(eight);
}

TEST(BufferReaderBank, TrackingHeadsMatchSingleTrackingHeadsBitForBit)
{
    // The way the taps and main lines run: each head steered toward a moving
    // target delay, the writer passed before (main lines) or after (taps)
    // this call's write.
    for (const bool readAfterWrite : { false, true }) {
        SCOPED_TRACE(readAfterWrite);
        EightLines eight({ 9600, 9600, 9600, 9600, 9600, 9600, 9600, 9600 }, 960);
        const float bases[lanes] = { 9600.0f, 4800.0f, 1200.0f, 300.0f, 75.0f, 9000.0f, 20.0f, 0.0f };
        for (int call = 0; call < 60000; ++call) {
            if (readAfterWrite)
                eight.writeEveryLine();
            float targets[lanes];
            for (int k = 0; k < lanes; ++k) {
                const float swing = 0.2f * bases[k] * static_cast<float>(std::sin(0.0003 * call * (k + 1)));
                targets[k] = std::fmin(9600.0f, std::fmax(0.0f, bases[k] + swing));
            }
            int32_t writers[lanes];
            eight.readWriters(writers);
            float speeds[lanes];
            ostrane::buffer_reader_bank_tracking_speeds(&eight.bank, writers, targets, speeds);
            float out[lanes];
            ostrane::buffer_reader_bank_process(&eight.bank, speeds, writers, out);
            for (int k = 0; k < lanes; ++k) {
                Buffer_Reader& single = eight.singles[k];
                const Delay_Line* line = eight.lines[k];
                const float speed = ostrane::tracking_speed(line->size, writers[k], single.read_index, targets[k]);
                ASSERT_EQ(bitsOf(speeds[k]), bitsOf(speed)) << "call " << call << ", lane " << k;
                const float expected
                    = ostrane::buffer_reader_process(&single, speed, line->data, line->size, writers[k]);
                ASSERT_EQ(bitsOf(out[k]), bitsOf(expected)) << "call " << call << ", lane " << k;
            }
            if (! readAfterWrite)
                eight.writeEveryLine();
        }
        expectLanesMatchSingles(eight);
    }
}

// The bank's jump test must be the single head's dist <= ceil(quotient) over
// the single head's table, distances past 2^24 slots included: no line the
// bank runs over is that long, so only this table reaches them.
TEST(BufferReaderBank, JumpRuleIsTheCeilingOfTheSpeedQuotientAtEverySpeedAndDistance)
{
    const std::vector<float> distances = testing_support::jumpTestDistances();
    ASSERT_EQ(distances.size() % ostrane::lane_count, 0u);
    for (float s : testing_support::jumpTestSpeeds()) {
        const float quotient = (1.0f - s) / std::fabs(s);
        for (size_t i = 0; i < distances.size(); i += ostrane::lane_count) {
            const float* dist = distances.data() + i;
            const int jumps = ostrane::lanes_mask_bits(
                ostrane::buffer_reader_bank_jumps(ostrane::lanes_load(dist), ostrane::lanes_splat(quotient)));
            for (int k = 0; k < ostrane::lane_count; ++k)
                ASSERT_EQ((jumps >> k & 1) != 0, dist[k] <= std::ceil(quotient))
                    << "speed " << s << " dist " << dist[k];
        }
    }
}

TEST(BufferReaderBank, TrackingSpeedsFollowTheSingleRuleAtItsEdges)
{
    // Errors of exactly 2, just past it, at both saturation points and beyond,
    // with the head on either side of the writer.
    struct Case {
        int32_t size, write, read;
        float target;
    };
    const Case cases[] = {
        { 1000, 500, 400, 98.0f },
        { 1000, 500, 400, 102.0f },
        { 1000, 500, 400, 97.5f },
        { 1000, 500, 400, 102.5f },
        { 9600, 100, 9500, 100.0f },
        { 9600, 100, 9500, 2200.0f },
        { 9600, 100, 9500, 1200.0f },
        { 9600, 5000, 5000, 9600.0f },
        { 9600, 5000, 5000, 0.0f },
        { 240000, 0, 1, 3000.0f },
        { 240000, 239999, 0, 1.0f },
        { 240000, 7, 7, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.write << " " << c.read << " " << c.target);
        TestArena arena(1u << 23);
        Delay_Line* lines[lanes];
        for (Delay_Line*& line : lines)
            line = ostrane::delay_line_create(&arena.memory, c.size);
        Buffer_Reader_Bank bank {};
        ostrane::buffer_reader_bank_init(&bank, lines, 10);
        int32_t writers[lanes];
        float targets[lanes];
        for (int k = 0; k < lanes; ++k) {
            bank.read_index[k] = c.read;
            writers[k] = c.write;
            targets[k] = c.target;
        }
        float speeds[lanes];
        ostrane::buffer_reader_bank_tracking_speeds(&bank, writers, targets, speeds);
        const float expected = ostrane::tracking_speed(c.size, c.write, c.read, c.target);
        for (float speed : speeds)
            EXPECT_EQ(bitsOf(speed), bitsOf(expected));
    }
}
