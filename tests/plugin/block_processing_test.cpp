#include "ProcessingHelpers.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <optional>

using namespace testing_support;

namespace {

void processOnce(AudioPluginAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

} // namespace

TEST(BlockProcessing, FullyBypassedBlocksReturnTheInputUntouched)
{
    AudioPluginAudioProcessor processor;
    *processor.bypassParameter = true;
    prepare(processor, 44100.0);
    ProcessorProbe probe(processor);

    const auto input = noiseWithImpulses(2, 2048);
    const auto output = render(processor, input, 512);
    EXPECT_EQ(firstDifference(output, input), -1);
    // Nothing ran: no configuration drawn, no counter moved, no display value.
    EXPECT_EQ(probe.currentSeedIndex(), 0);
    EXPECT_EQ(probe.sampleCounter(), 0u);
    EXPECT_EQ(processor.delayDisplayValue.load(), 0.0f);
}

TEST(BlockProcessing, BypassSwitchedOnFadesToTheDryInputWithinTheBlock)
{
    AudioPluginAudioProcessor processor;
    prepare(processor, 44100.0);
    render(processor, noiseWithImpulses(2, 8192), 512);

    *processor.bypassParameter = true;
    const auto input = noiseWithImpulses(2, 4096, 7);
    auto buffer = input;
    processOnce(processor, buffer);

    // The crossfade lasts floor(0.05 × 44 100) = 2205 samples; after it the
    // output is the input exactly, even inside the same block.
    juce::AudioBuffer<float> tailOut(buffer.getArrayOfWritePointers(), 2, 2205, 4096 - 2205);
    juce::AudioBuffer<float> tailIn(const_cast<float* const*>(input.getArrayOfReadPointers()), 2, 2205, 4096 - 2205);
    EXPECT_EQ(firstDifference(tailOut, tailIn), -1);
    EXPECT_NE(buffer.getSample(0, 2203), input.getSample(0, 2203));

    // The next block begins fully bypassed and returns at once.
    ProcessorProbe probe(processor);
    const auto counter = probe.sampleCounter();
    auto next = input;
    processOnce(processor, next);
    EXPECT_EQ(firstDifference(next, input), -1);
    EXPECT_EQ(probe.sampleCounter(), counter);
}

TEST(BlockProcessing, AFreshInstanceFadesInFromTheDryInput)
{
    AudioPluginAudioProcessor processor;
    prepare(processor, 44100.0);
    ProcessorProbe probe(processor);

    const auto input = noiseWithImpulses(2, 1000);
    const auto output = render(processor, input, 1000);
    // g has climbed 1000 of its 2205 steps.
    EXPECT_NEAR(probe.bypassGain().getCurrentValue(), 1000.0f / 2205.0f, 1e-5f);
    // With g = 1/2205 on the first sample the output is almost the input.
    EXPECT_NEAR(output.getSample(0, 0), input.getSample(0, 0), 1e-3f);
    EXPECT_NEAR(output.getSample(1, 0), input.getSample(1, 0), 1e-3f);
}

TEST(BlockProcessing, BlocksWithoutChannelsOrSamples)
{
    AudioPluginAudioProcessor processor;
    ProcessorProbe probe(processor);

    // Both buses disabled: nothing to process and nothing changes.
    juce::AudioProcessor::BusesLayout disabled;
    disabled.inputBuses.add(juce::AudioChannelSet::disabled());
    disabled.outputBuses.add(juce::AudioChannelSet::disabled());
    ASSERT_TRUE(processor.setBusesLayout(disabled));
    processor.prepareToPlay(44100.0, 512);
    auto buffer = noiseWithImpulses(2, 64);
    const auto input = buffer;
    processOnce(processor, buffer);
    EXPECT_EQ(firstDifference(buffer, input), -1);
    EXPECT_EQ(probe.sampleCounter(), 0u);
    EXPECT_EQ(probe.currentSeedIndex(), 0);

    // A block of no samples still draws, sets the display value and publishes.
    AudioPluginAudioProcessor empty;
    ProcessorProbe emptyProbe(empty);
    prepare(empty, 48000.0);
    render(empty, noiseWithImpulses(2, 480), 480);
    // A block of no samples steps no control: the level it shows can only
    // have reached the snapshot through its own publishing.
    emptyProbe.smoothedControls()[ControlSlot::wetAmount] = 0.125f;
    *empty.delaySecondsParameter = 1.0f;
    juce::AudioBuffer<float> none(2, 0);
    processOnce(empty, none);
    EXPECT_EQ(empty.takeLevelSnapshot()[ControlSlot::wetAmount], 0.125f);
    EXPECT_NEAR(empty.delayDisplayValue.load(), empty.delaySecondsParameter->convertTo0to1(1.0f), 1e-6f);
    EXPECT_EQ(emptyProbe.sampleCounter(), 480u);
}

TEST(BlockProcessing, WithoutAnArenaTheInputPassesThrough)
{
    AudioPluginAudioProcessor processor;
    auto buffer = noiseWithImpulses(2, 256);
    const auto input = buffer;
    processOnce(processor, buffer); // never prepared
    EXPECT_EQ(firstDifference(buffer, input), -1);

    prepare(processor, 44100.0);
    processor.releaseResources();
    processOnce(processor, buffer);
    EXPECT_EQ(firstDifference(buffer, input), -1);
}

TEST(BlockProcessing, DelayTimeAndDisplayValueFollowTheEnginesLimits)
{
    struct Case {
        const char* what;
        double sampleRate;
        bool synced;
        float seconds;
        int note;
        std::optional<double> bpm; // nullopt: no play head at all
        bool hasPlayHead;
        int32_t delaySamples;
        float display;
    };
    const Case cases[] = {
        { "1/4 at 120 bpm", 44100.0, true, 0.25f, 15, 120.0, true, 22050, 0.5f },
        { "4/1 is held at five seconds", 44100.0, true, 0.25f, 27, 120.0, true, 220500, 0.8f },
        { "8/1 at 60 bpm", 44100.0, true, 0.25f, 30, 60.0, true, 220500, 0.7f },
        { "no play head means 120 bpm", 44100.0, true, 0.25f, 15, std::nullopt, false, 22050, 0.5f },
        { "a play head without tempo means 120 bpm", 48000.0, true, 0.25f, 12, std::nullopt, true, 12000,
            12.0f / 30.0f },
        { "free quarter second", 48000.0, false, 0.25f, 15, 90.0, true, 12000, 0.5f },
        { "free two seconds", 48000.0, false, 2.0f, 15, 90.0, true, 96000, 1.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioPluginAudioProcessor processor;
        *processor.delayIsSyncedParameter = c.synced;
        *processor.delaySecondsParameter = c.seconds;
        *processor.delayNoteDurationParameter = c.note;
        *processor.delayTimeWarpParameter = 0.0f; // every tap carries the plain delay
        TempoPlayHead playHead(c.bpm);
        if (c.hasPlayHead)
            processor.setPlayHead(&playHead);
        prepare(processor, c.sampleRate);
        render(processor, noiseWithImpulses(2, 1), 1);

        ProcessorProbe probe(processor);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(probe.engine()->tap_delays[k], c.delaySamples) << "tap " << k;
        EXPECT_NEAR(processor.delayDisplayValue.load(), c.display, 1e-6f);
        processor.setPlayHead(nullptr);
    }
}

TEST(BlockProcessing, MonoSeesNothingFromTheSilentSecondChannel)
{
    AudioPluginAudioProcessor processor;
    prepare(processor, 44100.0, 512, 1);
    ProcessorProbe probe(processor);
    // What channel 1's pitch line left from earlier stereo blocks must not
    // reach channel 0's filter.
    probe.pitchOutput(1) = 0.5f;

    juce::AudioBuffer<float> silence(1, 4096);
    silence.clear();
    const auto output = render(processor, silence, 512);
    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_EQ(output.getSample(0, i), 0.0f) << i;
}

TEST(BlockProcessing, ANonFiniteInputSampleEntersTheEngineAsSilence)
{
    const auto clean = noiseWithImpulses(2, 48000);
    auto dirty = clean;
    const std::pair<int, int> bad[] = { { 0, 100 }, { 0, 200 }, { 1, 300 } };
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity() };
    auto withZeros = clean;
    for (int i = 0; i < 3; ++i) {
        dirty.setSample(bad[i].first, bad[i].second, values[i]);
        withZeros.setSample(bad[i].first, bad[i].second, 0.0f);
    }

    AudioPluginAudioProcessor a, b;
    *a.seedParameter = findSeed(everySectionOn);
    *b.seedParameter = findSeed(everySectionOn);
    prepare(a, 48000.0);
    prepare(b, 48000.0);
    auto dirtyOut = render(a, dirty, 480);
    auto zerosOut = render(b, withZeros, 480);

    // The output still mixes the sample the host gave at those positions...
    EXPECT_TRUE(std::isnan(dirtyOut.getSample(0, 100)));
    EXPECT_FALSE(std::isfinite(dirtyOut.getSample(0, 200)));
    EXPECT_FALSE(std::isfinite(dirtyOut.getSample(1, 300)));
    // ...and everywhere else it is exactly what silence there would have given.
    for (int i = 0; i < 3; ++i) {
        dirtyOut.setSample(bad[i].first, bad[i].second, 0.0f);
        zerosOut.setSample(bad[i].first, bad[i].second, 0.0f);
    }
    EXPECT_EQ(firstDifference(dirtyOut, zerosOut), -1);
}

// Denormals are flushed while a block runs, and the host gets its own
// floating-point mode back afterwards, also from a block that ends early.
TEST(BlockProcessing, FlushesDenormalsOnlyWhileABlockRuns)
{
    // The play head is asked for the tempo in the middle of a processed block.
    struct ModeRecordingPlayHead : juce::AudioPlayHead {
        juce::Optional<PositionInfo> getPosition() const override
        {
            denormalsDisabled = juce::FloatVectorOperations::areDenormalsDisabled();
            return PositionInfo {};
        }
        mutable std::optional<bool> denormalsDisabled;
    } playHead;

    // The host runs with denormals; its own mode is put back afterwards.
    struct HostMode {
        HostMode() { juce::FloatVectorOperations::disableDenormalisedNumberSupport(false); }
        ~HostMode() { juce::FloatVectorOperations::disableDenormalisedNumberSupport(saved); }
        const bool saved = juce::FloatVectorOperations::areDenormalsDisabled();
    } hostMode;

    for (const bool bypassed : { false, true }) {
        SCOPED_TRACE(bypassed ? "fully bypassed" : "processed");
        AudioPluginAudioProcessor processor;
        *processor.bypassParameter = bypassed;
        processor.setPlayHead(&playHead);
        prepare(processor, 48000.0);
        playHead.denormalsDisabled.reset();

        auto buffer = noiseWithImpulses(2, 64);
        processOnce(processor, buffer);
        EXPECT_FALSE(juce::FloatVectorOperations::areDenormalsDisabled());
        if (! bypassed) {
            EXPECT_EQ(playHead.denormalsDisabled, std::optional<bool>(true));
        }
        processor.setPlayHead(nullptr);
    }
}
