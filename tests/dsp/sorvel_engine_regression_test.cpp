// The whole engine against a plain re-telling of its rules: vectors instead
// of an arena, every formula written out as it reads, the Hadamard signs
// derived from bit parity, the reader from reference_reader.h. Outputs must
// match bit for bit, which pins down every sum order.

#include "ostrane/sorvel.h"

#include "float_bits.h"
#include "reference_reader.h"
#include "test_arena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using testing_support::bitsOf;

namespace {

struct PlainLine {
    std::vector<float> data;
    int32_t write = 0;
};

// The engine restated the plain way, its constants (stage times, shuffle,
// gains) written again rather than shared, so that a changed one in the
// library fails the comparison.
struct PlainEngine {
    float sampleRate;
    PlainLine stages[5][8];
    PlainLine taps[8];
    reference::Reader readers[8];
    float tapOut[8] = {};
    float tapGains[8] = {};
    int32_t tapDelays[8] = {};
    uint32_t counter = 0;

    PlainEngine(float rate, float tapSeconds) : sampleRate(rate)
    {
        const float baseTimes[5] = { 0.025f, 0.05f, 0.1f, 0.2f, 0.4f };
        for (int j = 0; j < 5; ++j) {
            const float s = (rate * baseTimes[j]) * 0.125f;
            for (int i = 0; i < 8; ++i) {
                const float lo = static_cast<float>(i) * s + 1.0f;
                const float length = std::trunc(lo + ((lo + s) - lo) * 0.97631067f);
                stages[j][i].data.assign(static_cast<size_t>(length), 0.0f);
            }
        }
        for (int k = 0; k < 8; ++k) {
            taps[k].data.assign(static_cast<size_t>(std::trunc(tapSeconds * rate)), 0.0f);
            readers[k].window = static_cast<int32_t>(std::trunc(0.02f * rate));
            tapGains[k] = 0.125f;
        }
    }

    static float readThenWrite(PlainLine& line, float value)
    {
        const int32_t size = static_cast<int32_t>(line.data.size());
        int32_t index = line.write - size; // each stage line delays by its whole size
        if (index < 0)
            index += size;
        const float y = line.data[static_cast<size_t>(index)];
        line.data[static_cast<size_t>(line.write)] = value;
        line.write = line.write + 1 == size ? 0 : line.write + 1;
        return y;
    }

    static float hadamard(int i, int j)
    {
        int ones = 0;
        for (int bits = i & j; bits != 0; bits >>= 1)
            ones += bits & 1;
        return ones % 2 == 0 ? 1.0f : -1.0f;
    }

    void setTapDelays(float delaySamples, float warp, float ratio)
    {
        const float d = 1.0f / ((ratio - 1.0f) * warp + 1.0f);
        float x = delaySamples;
        tapDelays[0] = static_cast<int32_t>(std::nearbyint(x));
        for (int k = 1; k < 8; ++k) {
            x = x * d;
            tapDelays[k] = static_cast<int32_t>(std::nearbyint(x));
        }
    }

    void process(float* io, float feedback, float diffusionMix, float householder, float lfoRate, float lfoDepth)
    {
        float input[8];
        float work[8];
        for (int i = 0; i < 8; ++i) {
            input[i] = i % 2 == 0 ? io[0] : io[1];
            work[i] = input[i];
        }

        for (int j = 0; j < 5; ++j) {
            float y[8];
            for (int i = 0; i < 8; ++i)
                y[i] = readThenWrite(stages[j][i], work[i]);
            const float shuffle[8] = { -y[1], y[0], y[2], y[4], y[7], y[5], -y[3], -y[6] };
            for (int i = 0; i < 8; ++i) {
                float sum = 0.0f;
                for (int c = 0; c < 8; ++c)
                    sum = sum + hadamard(i, c) * shuffle[c];
                work[i] = 0.5f * sum;
            }
            for (int i = 0; i < 8; ++i)
                work[i] = ((1.0f - diffusionMix * 0.25f) * work[i] - input[i]) * diffusionMix + input[i];
        }

        float total = 0.0f;
        for (int k = 0; k < 8; ++k)
            total = total + tapOut[k];
        for (int k = 0; k < 8; ++k)
            tapOut[k] -= (total * 0.25f) * householder;

        for (int k = 0; k < 8; ++k) {
            PlainLine& line = taps[k];
            const int32_t size = static_cast<int32_t>(line.data.size());
            line.data[static_cast<size_t>(line.write)] = tapOut[k] * feedback + work[k];
            line.write = line.write + 1 == size ? 0 : line.write + 1;

            const float D = static_cast<float>(tapDelays[k]);
            const float depth = (lfoDepth * D) * 0.025f;
            const float phase = (static_cast<float>(counter) / sampleRate) * 6.2831855f;
            const float s = std::sin(((static_cast<float>(k) * -0.01f + 1.0f) * phase) * lfoRate);
            float target = (D - depth) + s * depth;
            if (target < 0.0f)
                target = 0.0f;
            if (target > static_cast<float>(size))
                target = static_cast<float>(size);
            const float speed = reference::trackingSpeed(size, line.write, readers[k].readIndex, target);
            tapOut[k] = reference::read(readers[k], speed, line.data.data(), size, line.write);
        }

        float gains = 0.0f;
        for (int k = 0; k < 8; ++k)
            gains = gains + tapGains[k];
        const float norm = std::sqrt(gains * 0.5f);
        float even = 0.0f;
        float odd = 0.0f;
        for (int k = 0; k < 8; k += 2) {
            even = even + tapOut[k] * tapGains[k];
            odd = odd + tapOut[k + 1] * tapGains[k + 1];
        }
        io[0] = even / norm;
        io[1] = odd / norm;
        counter = counter + 1;
    }
};

} // namespace

TEST(SorvelEngineRegression, ImpulsesAndNoiseThroughTheEngineMatchThePlainRules)
{
    struct Case {
        float sampleRate;
        int samples;
        float delaySamples, warp, ratio;
        float feedback, diffusionMix, householder, lfoRate, lfoDepth;
    };
    const Case cases[] = {
        { 48000.0f, 2000, 240.0f, 0.5f, 4.0f, 0.5f, 0.7f, 0.6f, 15.0f, 0.8f },
        // The short lines at 8 kHz pass the impulses through every stage.
        { 8000.0f, 3000, 700.5f, 0.8f, 6.0f, 0.9f, 0.95f, 1.0f, 3.5f, 2.0f },
        // Everything off; tap 0 asks for more than its line holds.
        { 44100.0f, 1000, 12000.0f, 0.0f, 32.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        // Long swinging delays: once the heads have closed in on their
        // targets, one unit in the last place of a target changes a speed.
        { 48000.0f, 24000, 9000.0f, 0.05f, 4.0f, 0.6f, 0.8f, 0.4f, 5.0f, 0.7f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sampleRate << " Hz, delay " << c.delaySamples);
        TestArena arena(4u << 20);
        ostrane::Sorvel_Engine* engine = ostrane::sorvel_engine_init(&arena.memory, c.sampleRate, 0.2f);
        ASSERT_NE(engine, nullptr);
        PlainEngine plain(c.sampleRate, 0.2f);

        // An impulse on each channel, then from sample 200 on a quiet noise
        // that keeps the input terms of every mix non-zero.
        std::mt19937 random(17);
        std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
        float energy = 0.0f;
        for (int n = 0; n < c.samples; ++n) {
            float in0 = n == 0 ? 1.0f : 0.0f;
            float in1 = n == 3 ? -0.5f : 0.0f;
            if (n >= 200) {
                in0 = noise(random);
                in1 = noise(random);
            }

            ostrane::sorvel_engine_set_tap_delays(engine, c.delaySamples, c.warp, c.ratio);
            engine->tap_feedback = c.feedback;
            engine->diffusion_mix = c.diffusionMix;
            engine->householder = c.householder;
            engine->lfo_rate = c.lfoRate;
            engine->lfo_depth = c.lfoDepth;
            float io[2] = { in0, in1 };
            ostrane::sorvel_engine_process(engine, io);

            plain.setTapDelays(c.delaySamples, c.warp, c.ratio);
            float want[2] = { in0, in1 };
            plain.process(want, c.feedback, c.diffusionMix, c.householder, c.lfoRate, c.lfoDepth);

            ASSERT_EQ(bitsOf(io[0]), bitsOf(want[0])) << "sample " << n;
            ASSERT_EQ(bitsOf(io[1]), bitsOf(want[1])) << "sample " << n;
            for (int k = 0; k < 8; ++k) {
                ASSERT_EQ(engine->tap_delays[k], plain.tapDelays[k]);
                ASSERT_EQ(bitsOf(engine->tap_out[k]), bitsOf(plain.tapOut[k])) << "sample " << n << " tap " << k;
            }
            energy += io[0] * io[0] + io[1] * io[1];
        }
        EXPECT_GT(energy, 0.01f); // the input did come through
    }
}
