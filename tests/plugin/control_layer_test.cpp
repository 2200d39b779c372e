#include "ProcessingHelpers.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace testing_support;

namespace {

BlockValues blockAt(double sampleRate, uint32_t period)
{
    BlockValues block;
    block.channels = 2;
    block.setSampleRate(sampleRate);
    block.setModulatorPeriod(period);
    return block;
}

} // namespace

TEST(ControlLayer, ModulatorsStartAtTheirPhaseZeroValues)
{
    // A configuration that reads both sines; a block of no samples draws it
    // without moving the counter.
    const auto readsBothSines = [](const SeededConfiguration& c) {
        const auto reads = [&](int32_t m) {
            return c.xModulator == m || c.yModulator == m || c.lineModulator == m || c.cutoffModulator == m
                || c.tremoloModulator[0] == m || c.tremoloModulator[1] == m || c.macroModulator[0] == m
                || c.macroModulator[1] == m || c.macroModulator[2] == m;
        };
        return reads(0) && reads(1);
    };
    AudioPluginAudioProcessor processor;
    *processor.animateParameter = 0.8f;
    *processor.seedParameter = findSeed(readsBothSines);
    prepare(processor, 44100.0);
    juce::AudioBuffer<float> none(2, 0);
    juce::MidiBuffer midi;
    processor.processBlock(none, midi);
    ProcessorProbe probe(processor);

    const auto sources = probe.controlSources(blockAt(44100.0, 1000));
    const float a = processor.animateParameter->get();
    EXPECT_EQ(sources.modulatorValue[0], 0.0f);
    EXPECT_EQ(sources.modulatorValue[1], a * std::sin(0.7853982f));
    EXPECT_EQ(sources.modulatorValue[2], a);
    EXPECT_EQ(sources.modulatorValue[3], -a);
    EXPECT_EQ(sources.modulatorValue[4], a);
    EXPECT_EQ(sources.modulatorValue[5], a);
}

TEST(ControlLayer, ModulatorsFollowThePeriodAndRestartWhenTheCounterWraps)
{
    AudioPluginAudioProcessor processor;
    *processor.animateParameter = 1.0f;
    prepare(processor, 44100.0);
    ProcessorProbe probe(processor);
    const auto block = blockAt(44100.0, 1000);

    probe.sampleCounter() = 1250; // a quarter into the second cycle
    auto sources = probe.controlSources(block);
    EXPECT_EQ(sources.modulatorValue[2], 1.0f);
    EXPECT_EQ(sources.modulatorValue[3], -0.5f);
    EXPECT_EQ(sources.modulatorValue[4], 0.5f);
    EXPECT_EQ(sources.modulatorValue[5], 0.0f);

    probe.sampleCounter() = 1750; // three quarters: the square is low
    sources = probe.controlSources(block);
    EXPECT_EQ(sources.modulatorValue[2], -1.0f);
    EXPECT_EQ(sources.modulatorValue[5], 0.0f);

    // 2^32 is no multiple of 1000: after the wrap the ramps restart from r = 0.
    probe.sampleCounter() = 0;
    const auto atZero = probe.controlSources(block);
    probe.sampleCounter() = 4294967295u; // 295 into its cycle
    EXPECT_EQ(probe.controlSources(block).modulatorValue[3], 2.0f * (295.0f / 1000.0f) - 1.0f);
    ++probe.sampleCounter();
    EXPECT_EQ(probe.controlSources(block).modulatorValue[3], atZero.modulatorValue[3]);
}

TEST(ControlLayer, WithoutAnimationThePadPassesStraightThrough)
{
    AudioPluginAudioProcessor processor;
    *processor.animateParameter = 0.0f;
    *processor.xParameter = 0.3f;
    *processor.yParameter = 0.9f;
    prepare(processor, 44100.0);
    render(processor, noiseWithImpulses(2, 64), 64); // draws the configuration
    ProcessorProbe probe(processor);
    probe.sampleCounter() = 12345;

    const auto sources = probe.controlSources(blockAt(44100.0, 777));
    for (float value : sources.modulatorValue)
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(sources.xModulated, processor.xParameter->get());
    EXPECT_EQ(sources.yModulated, processor.yParameter->get());
}

TEST(ControlLayer, SmootherApproachesWithATenthOfASecondTimeConstant)
{
    AudioPluginAudioProcessor processor;
    prepare(processor, 44100.0);
    ProcessorProbe probe(processor);
    const auto block = blockAt(44100.0, 1000);
    float* state = probe.smoothedControls();
    constexpr int slot = ControlSlot::wetAmount;

    // Inside the 0.1 % band the target itself comes out; the state stays.
    state[slot] = 0.4996f;
    EXPECT_EQ(probe.smoothControl(slot, 0.5f, block), 0.5f);
    EXPECT_EQ(state[slot], 0.4996f);

    // Outside it the state covers 1/(0.1 × rate) of the distance per sample.
    state[slot] = 0.0f;
    const float first = probe.smoothControl(slot, 1.0f, block);
    EXPECT_EQ(first, 1.0f / 4410.0f);
    EXPECT_EQ(state[slot], first);
    for (int i = 1; i < 4410; ++i)
        probe.smoothControl(slot, 1.0f, block);
    EXPECT_NEAR(state[slot], 1.0f - std::exp(-1.0f), 1e-3f);

    // A target of zero has no band: the state decays and is never snapped.
    state[slot] = 1.0f;
    for (int i = 0; i < 44100; ++i)
        probe.smoothControl(slot, 0.0f, block);
    EXPECT_GT(state[slot], 0.0f);
    EXPECT_LT(state[slot], 1e-4f);
}

TEST(ControlLayer, OnePassStepsEverySlotBitForBitAsTheSingleStep)
{
    // Inside and outside the snap band, targets of 0 and -0, states above,
    // below and on their targets, negative and tiny values.
    const float values[]
        = { 0.0f, -0.0f, 1.0f, 0.5f, 0.4996f, 0.50049f, -3.0f, -3.001f, 20000.0f, 1e-38f, 0.001f, 15.0f };
    constexpr int valueCount = static_cast<int>(std::size(values));
    AudioPluginAudioProcessor processor;
    prepare(processor, 48000.0);
    ProcessorProbe probe(processor);

    for (const int channels : { 2, 1 }) {
        SCOPED_TRACE(channels);
        BlockValues block = blockAt(48000.0, 1000);
        block.channels = channels;
        for (int round = 0; round < valueCount * valueCount; ++round) {
            float* state = probe.smoothedControls();
            float* target = probe.controlTargets();
            float before[ControlSlot::count];
            for (int slot = 0; slot < ControlSlot::count; ++slot) {
                before[slot] = state[slot] = values[(round + slot) % valueCount];
                target[slot] = values[(round / valueCount + 3 * slot) % valueCount];
            }

            probe.smoothControls(block);
            float passState[ControlSlot::count];
            std::copy(state, state + ControlSlot::count, passState);
            std::copy(before, before + ControlSlot::count, state);

            const int evaluated = channels == 2 ? ControlSlot::count : ControlSlot::pitchSpeed0 + 2;
            for (int slot = 0; slot < ControlSlot::count; ++slot) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", slot " << slot);
                if (slot < evaluated) {
                    EXPECT_EQ(
                        bitsOf(probe.controlOutputs()[slot]), bitsOf(probe.smoothControl(slot, target[slot], block)));
                }
                EXPECT_EQ(bitsOf(passState[slot]), bitsOf(state[slot]));
            }
        }
    }
}

TEST(ControlLayer, MakeupAndWetGlideUpOnceAfterConstruction)
{
    AudioPluginAudioProcessor processor;
    prepare(processor, 44100.0);
    ProcessorProbe probe(processor);
    render(processor, noiseWithImpulses(2, 4410), 441);

    const float wet = probe.smoothedControls()[ControlSlot::wetAmount];
    const float makeup = probe.smoothedControls()[ControlSlot::makeupGain];
    EXPECT_NEAR(wet, 0.5f * (1.0f - std::exp(-1.0f)), 1e-3f);
    EXPECT_NEAR(makeup, 1.0f - std::exp(-1.0f), 1e-3f);

    // A later preparation does not restart the glide.
    prepare(processor, 44100.0);
    EXPECT_EQ(probe.smoothedControls()[ControlSlot::wetAmount], wet);
    EXPECT_EQ(probe.smoothedControls()[ControlSlot::makeupGain], makeup);
}

TEST(ControlLayer, SnapshotPublishesTheSmootherStatesOncePerBlock)
{
    AudioPluginAudioProcessor processor;
    prepare(processor, 48000.0);
    ProcessorProbe probe(processor);
    render(processor, noiseWithImpulses(2, 960), 480);
    const float* levels = processor.takeLevelSnapshot();
    for (int slot = 0; slot < processor.numLevels; ++slot)
        EXPECT_EQ(levels[slot], probe.smoothedControls()[slot]) << slot;
    for (int slot = ControlSlot::count; slot < processor.numLevels; ++slot)
        EXPECT_EQ(levels[slot], 0.0f) << slot;
    const std::vector<float> taken(levels, levels + processor.numLevels);

    // A block that ends while the editor holds the lock publishes nothing:
    // the next take still shows the older snapshot, though the controls have
    // moved on.
    probe.levelLock().enter();
    render(processor, noiseWithImpulses(2, 480), 480);
    probe.levelLock().exit();
    levels = processor.takeLevelSnapshot();
    EXPECT_EQ(std::vector<float>(levels, levels + processor.numLevels), taken);
    EXPECT_NE(probe.smoothedControls()[ControlSlot::wetAmount], taken[ControlSlot::wetAmount]);

    // The next block publishes again.
    render(processor, noiseWithImpulses(2, 480), 480);
    EXPECT_EQ(processor.takeLevelSnapshot()[ControlSlot::wetAmount], probe.smoothedControls()[ControlSlot::wetAmount]);
}

// Where each control shows in the level snapshot, and so which of the
// editor's bars it drives, by number: seed 0's known configuration (main
// lines on and uncrossed, engine and pitch lines off, band-pass filter,
// pitch speeds -1 and 0.5) with the wet and makeup knobs moved, once every
// control has settled. Settled values lie within the smoother's 0.1 % band of
// their targets; a control that is off never leaves 0. The comparison with
// the plain reference engine holds every slot bit for bit besides.
TEST(ControlLayer, LevelSnapshotShowsEachControlInItsSlot)
{
    AudioPluginAudioProcessor processor;
    *processor.wetParameter = 0.3f;
    *processor.makeupGainDecibelsParameter = 6.0f;
    prepare(processor, 48000.0);
    render(processor, noiseWithImpulses(2, 96000), 480);
    ASSERT_EQ(ProcessorProbe(processor).configuration().filterMode, 2);
    const float* levels = processor.takeLevelSnapshot();

    // A range, or a value where low and high are equal.
    struct Shown {
        int slot;
        const char* control;
        float low, high;
    };
    const Shown shown[] = {
        { 0, "tap feedback", 0.0f, 0.9f },
        { 1, "diffusion mix, engine off", 0.0f, 0.0f },
        { 2, "householder amount, off", 0.0f, 0.0f },
        { 3, "tap LFO rate, off", 0.0f, 0.0f },
        { 4, "tap LFO depth, off", 0.0f, 0.0f },
        { 5, "pitch LFO depth, off", 0.0f, 0.0f },
        { 6, "pitch LFO rate, off", 0.0f, 0.0f },
        { 7, "pitch gain, pitch lines off", 0.0f, 0.0f },
        { 8, "left tremolo gain", 0.1f, 1.0f },
        { 9, "right tremolo gain", 0.1f, 1.0f },
        { 10, "cutoff position", 0.0f, 1.0f },
        { 11, "band-pass upper cutoff bound", 1250.0f, 1250.0f },
        { 12, "band-pass lower cutoff bound", 200.0f, 200.0f },
        { 13, "resonance", 5.0f, 15.0f },
        { 14, "main-line wet level", 0.0f, 1.0f },
        { 31, "main-line mix, lines on", 1.0f, 1.0f },
        { 32, "filter wet, filter on", 1.0f, 1.0f },
        { 33, "low-pass weight", 0.0f, 0.0f },
        { 34, "band-pass weight", 1.0f, 1.0f },
        { 35, "high-pass weight", 0.0f, 0.0f },
        { 36, "engine mix, engine off", 0.0f, 0.0f },
        { 37, "makeup gain of +6 dB", 1.9952623f, 1.9952623f },
        { 38, "wet amount", 0.3f, 0.3f },
        { 39, "left pitch speed", -1.0f, -1.0f },
        { 40, "left pitch feed from the mix", 0.0f, 0.0f },
        { 41, "right pitch speed", 0.5f, 0.5f },
        { 42, "right pitch feed from the mix", 0.0f, 0.0f },
    };
    for (const auto& s : shown) {
        SCOPED_TRACE(testing::Message() << "slot " << s.slot << ", " << s.control);
        if (s.low == s.high) {
            EXPECT_NEAR(levels[s.slot], s.low, 0.001f * std::abs(s.low));
        } else {
            EXPECT_GE(levels[s.slot], s.low);
            EXPECT_LE(levels[s.slot], s.high);
        }
    }
    // Main line k: its feedback routing (uncrossed) and its modulation depth,
    // a fortieth of its length by intensity squared, some samples.
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(testing::Message() << "main line " << k);
        EXPECT_EQ(levels[15 + 2 * k], 0.0f);
        EXPECT_GT(levels[16 + 2 * k], 1.0f);
    }
    for (int slot = 43; slot < processor.numLevels; ++slot)
        EXPECT_EQ(levels[slot], 0.0f) << "unused slot " << slot;
}
