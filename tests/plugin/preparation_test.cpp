/*
 * Checks what prepareToPlay sets up, read through a ProcessorProbe: the arena's capacity and use,
 * delay lines and reader windows sized from the sample rate, the feed filters, the bypass
 * crossfade and the reset of positions and counters. It also covers repeated preparation, release,
 * unusable rates and a stored cutoff above the new rate's limit. A probe made before a later
 * preparation still shows the new state.
 */
#include "ProcessingHelpers.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <complex>

using testing_support::prepare;

namespace {

// Steps a fresh ramp of the bypass crossfade takes from 0 to 1.
int bypassRampLength(ProcessorProbe& probe)
{
    auto& gain = probe.bypassGain();
    const float start = gain.getCurrentValue();
    // Heading for the opposite end counts a full ramp whether the crossfade stands at 0 or at 1.
    gain.setTargetValue(start < 0.5f ? 1.0f : 0.0f);
    int steps = 0;
    while (gain.isSmoothing()) {
        gain.getNextValue();
        ++steps;
    }
    return steps;
}

} // namespace

TEST(Preparation, SizesEverythingFromTheSampleRate)
{
    struct Case {
        double sampleRate;
        uint32_t capacity;
        int32_t mainLength, mainWindow, pitchLength0, pitchLength1, pitchWindow, bypassRamp;
        float maximumUse;
    };
    const Case cases[] = {
        { 22050.0, 10485760, 110250, 1103, 22050, 29547, 8820, 1102, 0.5f },
        { 44100.0, 10485760, 220500, 2205, 44100, 59094, 17640, 2205, 0.80f },
        { 48000.0, 10485760, 240000, 2400, 48000, 64320, 19200, 2400, 0.87f },
        { 52799.0, 10485760, 263995, 2640, 52799, 70751, 21120, 2639, 0.96f },
        { 52800.0, 11534336, 264000, 2640, 52800, 70752, 21120, 2640, 0.96f },
        { 96000.0, 20971520, 480000, 4800, 96000, 128640, 38400, 4800, 0.87f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sampleRate);
        AudioPluginAudioProcessor processor;
        prepare(processor, c.sampleRate);
        ProcessorProbe probe(processor);

        EXPECT_EQ(probe.memory().capacity, c.capacity);
        EXPECT_LE(static_cast<float>(probe.memory().used) / static_cast<float>(c.capacity), c.maximumUse);
        ASSERT_NE(probe.engine(), nullptr);
        // All eight main lines must have the same length and start with the write position at 0.
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(probe.mainLine(k).size, c.mainLength);
            EXPECT_EQ(probe.mainLineLength(k), c.mainLength);
            EXPECT_EQ(probe.mainWriteIndex(k), 0);
            EXPECT_EQ(probe.mainReader(k).window, c.mainWindow);
        }
        EXPECT_EQ(probe.pitchLine(0).size, c.pitchLength0);
        EXPECT_EQ(probe.pitchLine(1).size, c.pitchLength1);
        EXPECT_EQ(probe.pitchReader(0).window, c.pitchWindow);
        EXPECT_EQ(probe.pitchReader(1).window, c.pitchWindow);
        EXPECT_EQ(bypassRampLength(probe), c.bypassRamp);
        EXPECT_TRUE(probe.firstSample());
        EXPECT_EQ(probe.sampleCounter(), 0u);
    }
}

TEST(Preparation, FillsTheArenaToItsKnownShare)
{
    // 52 799 Hz is the fullest case before the arena grows.
    const std::pair<double, float> shares[] = { { 44100.0, 0.798f }, { 48000.0, 0.868f }, { 52799.0, 0.955f } };
    // The share is pinned to within 0.001, so any change to what the arena holds at these rates
    // shows up.
    for (const auto& [sampleRate, share] : shares) {
        SCOPED_TRACE(sampleRate);
        AudioPluginAudioProcessor processor;
        prepare(processor, sampleRate);
        ProcessorProbe probe(processor);
        EXPECT_NEAR(static_cast<double>(probe.memory().used) / probe.memory().capacity, share, 0.001);
    }
}

TEST(Preparation, DesignsTheFeedFilters)
{
    const std::pair<double, float> poles[] = { { 44100.0, -0.99572575f }, { 48000.0, -0.99607301f } };
    for (const auto& [sampleRate, a1] : poles) {
        SCOPED_TRACE(sampleRate);
        AudioPluginAudioProcessor processor;
        prepare(processor, sampleRate);
        ProcessorProbe probe(processor);
        const auto dc = probe.feedFilters().dcBlocker();
        EXPECT_EQ(dc.b0, 1.0f);
        EXPECT_EQ(dc.b1, -1.0f);
        // The pole is compared exactly; at 44 100 Hz it equals −(1 − 188.49556 / 44 100), the DC
        // coefficient the feed filter test builds.
        EXPECT_EQ(dc.a1, a1);
        EXPECT_EQ(probe.feedFilters().sectionCount(), 8);
    }
}

TEST(Preparation, TheAntiAliasCascadeCutsAboveAQuarterOfTheRate)
{
    for (double sampleRate : { 22050.0, 48000.0, 192000.0 }) {
        SCOPED_TRACE(sampleRate);
        AudioPluginAudioProcessor processor;
        prepare(processor, sampleRate);
        ProcessorProbe probe(processor);
        const auto decibels = [&](double fraction) {
            // Here z is e^(−jω), so each factor below is a biquad's response (b0 + b1z + b2z²)/(1
            // + a1z + a2z²) in nested form, and their product is the whole cascade's gain at that
            // frequency.
            const auto z = std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * fraction);
            std::complex<double> response = 1.0;
            const auto& filters = probe.feedFilters();
            for (int i = 0; i < filters.sectionCount(); ++i) {
                const auto s = filters.section(i);
                const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
                response *= (b0 + (b1 + b2 * z) * z) / (1.0 + (a1 + a2 * z) * z);
            }
            return juce::Decibels::gainToDecibels(std::abs(response));
        };
        // The response must be flat within 0.02 dB at 1 kHz and at 0.22 of the rate, and at least
        // 79 dB down at 0.28, on either side of the quarter-rate cutoff.
        EXPECT_NEAR(decibels(1000.0 / sampleRate), 0.0, 0.02);
        EXPECT_NEAR(decibels(0.22), 0.0, 0.02);
        EXPECT_LT(decibels(0.28), -79.0);
    }
}

TEST(Preparation, IsTheSameWhateverTheBlockSizeOrLayout)
{
    AudioPluginAudioProcessor small, large, mono;
    prepare(small, 44100.0, 64);
    prepare(large, 44100.0, 4096);
    prepare(mono, 44100.0, 512, 1);
    // Block size and channel count must not change what the arena holds or how the pitch lines are
    // sized.
    for (auto* processor : { &large, &mono }) {
        ProcessorProbe a(small), b(*processor);
        EXPECT_EQ(a.memory().used, b.memory().used);
        EXPECT_EQ(a.pitchLine(1).size, b.pitchLine(1).size);
        EXPECT_EQ(b.feedFilters().sectionCount(), 8);
    }
}

TEST(Preparation, RepeatedPreparationStartsAgainFromZero)
{
    AudioPluginAudioProcessor processor;
    prepare(processor, 44100.0);
    const auto input = testing_support::noiseWithImpulses(2, 4096);
    testing_support::render(processor, input, 512);

    ProcessorProbe probe(processor);
    EXPECT_FALSE(probe.firstSample());
    EXPECT_NE(probe.mainWriteIndex(0), 0);

    // Preparing twice in a row must leave the same zeroed state as preparing once.
    processor.prepareToPlay(44100.0, 512);
    processor.prepareToPlay(44100.0, 512);
    EXPECT_TRUE(probe.firstSample());
    EXPECT_EQ(probe.sampleCounter(), 0u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(probe.mainWriteIndex(k), 0);
        EXPECT_EQ(probe.mainReader(k).read_index, 0);
        const float* data = probe.mainLine(k).data;
        EXPECT_TRUE(std::all_of(data, data + probe.mainLine(k).size, [](float v) { return v == 0.0f; }));
    }
}

TEST(Preparation, ReleaseEmptiesTheArenaAndIsSafeToRepeat)
{
    AudioPluginAudioProcessor processor;
    ProcessorProbe probe(processor);
    processor.releaseResources(); // before any preparation
    EXPECT_EQ(probe.memory().base, nullptr);

    prepare(processor, 48000.0);
    EXPECT_NE(probe.memory().base, nullptr);
    processor.releaseResources();
    processor.releaseResources();
    EXPECT_EQ(probe.memory().base, nullptr);
    EXPECT_EQ(probe.memory().capacity, 0u);
    EXPECT_EQ(probe.engine(), nullptr);

    // Preparing after a release builds the arena and engine again, with the same 10 MiB capacity
    // as before.
    prepare(processor, 48000.0);
    EXPECT_NE(probe.engine(), nullptr);
    EXPECT_EQ(probe.memory().capacity, 10485760u);
}

TEST(Preparation, UnusableSampleRatesLeaveTheProcessorUnprepared)
{
    // Zero, negative, too low, NaN, infinite and too high rates are all rejected, and the
    // unprepared processor must leave a block unchanged when compared with a copy.
    for (double sampleRate : { 0.0, -44100.0, 10.0, std::numeric_limits<double>::quiet_NaN(),
             std::numeric_limits<double>::infinity(), 1.0e9 }) {
        SCOPED_TRACE(sampleRate);
        AudioPluginAudioProcessor processor;
        processor.prepareToPlay(sampleRate, 512);
        ProcessorProbe probe(processor);
        EXPECT_EQ(probe.engine(), nullptr);
        EXPECT_EQ(probe.memory().base, nullptr);

        auto buffer = testing_support::noiseWithImpulses(2, 256);
        const auto input = buffer;
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        EXPECT_EQ(testing_support::firstDifference(buffer, input), -1);
    }
}

TEST(Preparation, LimitsAStoredCutoffToTheNewRate)
{
    AudioPluginAudioProcessor processor;
    ProcessorProbe probe(processor);
    prepare(processor, 96000.0);
    probe.filter().appliedCutoff = 20000.0f;
    prepare(processor, 32000.0);
    // A 20 kHz cutoff set at 96 kHz exceeds 0.49 × 32 000 = 15 680 Hz, so preparing at the new
    // rate clamps it to that limit, and the filter's g must stay between 0 and 100.
    EXPECT_EQ(probe.filter().appliedCutoff, 0.49f * 32000.0f);
    EXPECT_LT(probe.filter().g, 100.0f);
    EXPECT_GT(probe.filter().g, 0.0f);
}

TEST(Preparation, KeepsTheBypassCrossfadeWhereItStood)
{
    AudioPluginAudioProcessor processor;
    ProcessorProbe probe(processor);
    prepare(processor, 44100.0);
    EXPECT_EQ(probe.bypassGain().getCurrentValue(), 0.0f);
    EXPECT_FALSE(probe.bypassGain().isSmoothing());

    auto buffer = testing_support::noiseWithImpulses(2, 100);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi); // starts the fade-in towards 1
    // Preparing again during the fade puts the crossfade at 1, the value it was heading for,
    // rather than starting the fade again.
    prepare(processor, 44100.0);
    EXPECT_EQ(probe.bypassGain().getCurrentValue(), 1.0f);
    EXPECT_FALSE(probe.bypassGain().isSmoothing());
}
