// The whole engine against the plain reference in
// reference_diffusion_engine.h. Outputs and tap outputs must match bit for
// bit, which pins down every sum order.

#include "ostrane/sorvel.h"

#include "float_bits.h"
#include "reference_diffusion_engine.h"
#include "test_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using testing_support::bitsOf;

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
        reference::DiffusionEngine plain(c.sampleRate, 0.2f);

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
