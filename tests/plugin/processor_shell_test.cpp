/*
 * Checks the processor's fixed answers to a host: its name, an infinite tail, no MIDI, an editor,
 * zero latency, and one program whose name is built from any index and which ignores renames. It
 * also pins the default stereo buses and which bus layouts pass, the zeroed level snapshot and
 * display value before any block, and that each createEditor call yields a new editor. Each test
 * builds its own processor, so no state carries from one test to the next.
 */
#include "BusLayouts.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using Set = juce::AudioChannelSet;
using testing_support::busesLayout;

TEST(ProcessorShell, ReportsItsIdentityProgramsMidiAndTail)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "ZV_Sorvel");
    // Some settings hold their sound for good: no finite tail covers them.
    EXPECT_EQ(processor.getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getLatencySamples(), 0);

    EXPECT_EQ(processor.getNumPrograms(), 1);
    // The name is built from the index alone, so 12 and -1 still get names although only one
    // program exists.
    EXPECT_EQ(processor.getProgramName(0), "Program 0");
    EXPECT_EQ(processor.getProgramName(12), "Program 12");
    EXPECT_EQ(processor.getProgramName(-1), "Program -1");
    // Neither call keeps anything: the current program stays 0, and program 0 keeps its built
    // name.
    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "Renamed");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Program 0");
}

TEST(ProcessorShell, StartsWithStereoInputAndOutputBuses)
{
    AudioPluginAudioProcessor processor;
    // ASSERT rather than EXPECT, because getBus(…, 0) below would return null if the bus were
    // missing.
    ASSERT_EQ(processor.getBusCount(true), 1);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getBus(true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ(processor.getBus(false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE(processor.getBus(true, 0)->isEnabledByDefault());
    EXPECT_TRUE(processor.getBus(false, 0)->isEnabledByDefault());
}

TEST(ProcessorShell, AcceptsOnlyMatchingDisabledMonoOrStereoLayouts)
{
    struct Case {
        const char* what;
        Set input, output;
        bool accepted;
    };
    const Case cases[] = {
        { "stereo / stereo", Set::stereo(), Set::stereo(), true },
        { "mono / mono", Set::mono(), Set::mono(), true },
        { "disabled / disabled", Set::disabled(), Set::disabled(), true },
        { "mono / stereo", Set::mono(), Set::stereo(), false },
        { "stereo / mono", Set::stereo(), Set::mono(), false },
        { "disabled / stereo", Set::disabled(), Set::stereo(), false },
        { "stereo / disabled", Set::stereo(), Set::disabled(), false },
        { "LCR / LCR", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "two discrete channels", Set::discreteChannels(2), Set::discreteChannels(2), false },
    };
    AudioPluginAudioProcessor processor;
    for (const auto& c : cases) {
        // Names the failing row, since all rows share one assertion line.
        SCOPED_TRACE(c.what);
        // Input and output must match and be mono, stereo or disabled; LCR, quadraphonic and two
        // discrete channels are refused even when both sides match.
        EXPECT_EQ(processor.checkBusesLayoutSupported(busesLayout(c.input, c.output)), c.accepted);
    }

    // A layout without any bus at all counts as disabled on both sides.
    EXPECT_TRUE(processor.isBusesLayoutSupported({}));
}

TEST(ProcessorShell, StartsWithAnEmptyLevelSnapshotAndDisplayValue)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ(processor.delayDisplayValue.load(), 0.0f);
    // The length of the level array is pinned at 48, and it bounds the slot loop below.
    EXPECT_EQ(processor.numLevels, 48);
    // Nothing is published before a block: every take shows the same zeros.
    for (int take = 0; take < 2; ++take) {
        // The snapshot is taken twice to show that taking one leaves nothing nonzero behind for
        // the next take.
        const float* levels = processor.takeLevelSnapshot();
        for (int slot = 0; slot < processor.numLevels; ++slot)
            EXPECT_EQ(levels[slot], 0.0f) << "take " << take << ", slot " << slot;
    }
}

TEST(ProcessorShell, CreatesAFreshEditorOnEveryCall)
{
    AudioPluginAudioProcessor processor;
    // createEditor hands ownership to the caller, and unique_ptr deletes both editors when the
    // test ends, second before first.
    std::unique_ptr<juce::AudioProcessorEditor> first(processor.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> second(processor.createEditor());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Distinct addresses show that each call builds a new editor rather than handing back one it
    // kept.
    EXPECT_NE(first.get(), second.get());
}
