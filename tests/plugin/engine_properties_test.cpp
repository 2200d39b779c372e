#include "ProcessingHelpers.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace {

void setExtremes(AudioPluginAudioProcessor& processor)
{
    *processor.intensityParameter = 1.0f;
    *processor.animateParameter = 1.0f;
    *processor.delayTimeWarpParameter = 1.0f;
    *processor.wetParameter = 1.0f;
}

} // namespace

TEST(EngineProperties, OutputIsTheSameWhateverTheHostsBlockSizes)
{
    const int32_t seeds[] = { 0, findSeed(everySectionOn) };
    const auto input = noiseWithImpulses(2, 88200);
    for (int32_t seed : seeds) {
        SCOPED_TRACE(seed);
        juce::AudioBuffer<float> reference;
        for (int blockSize : { 4096, 1, 64, 480, 777 }) {
            SCOPED_TRACE(blockSize);
            AudioPluginAudioProcessor processor;
            *processor.seedParameter = seed;
            setExtremes(processor);
            prepare(processor, 44100.0, blockSize);
            const auto output = render(processor, input, blockSize);
            if (reference.getNumSamples() == 0)
                reference = output;
            else
                EXPECT_EQ(firstDifference(output, reference), -1);
        }
    }
}

TEST(EngineProperties, InstancesShareNothing)
{
    const auto input = noiseWithImpulses(2, 48000);
    AudioPluginAudioProcessor first, second;
    prepare(first, 48000.0);
    prepare(second, 48000.0);
    juce::AudioBuffer<float> firstOut(input), secondOut(input);
    juce::MidiBuffer midi;
    // Interleaved blocks, as a host runs two tracks.
    for (int start = 0; start < input.getNumSamples(); start += 480) {
        juce::AudioBuffer<float> a(firstOut.getArrayOfWritePointers(), 2, start, 480);
        juce::AudioBuffer<float> b(secondOut.getArrayOfWritePointers(), 2, start, 480);
        first.processBlock(a, midi);
        second.processBlock(b, midi);
    }
    EXPECT_EQ(firstDifference(firstOut, secondOut), -1);
}

TEST(EngineProperties, AFreshInstanceEqualsAReleasedAndPreparedOne)
{
    const auto input = noiseWithImpulses(2, 44100);
    AudioPluginAudioProcessor fresh, reused;
    prepare(fresh, 44100.0);
    prepare(reused, 96000.0);
    reused.releaseResources();
    prepare(reused, 44100.0);
    EXPECT_EQ(firstDifference(render(fresh, input, 512), render(reused, input, 512)), -1);
}

// Every seed stays finite and bounded at the most extreme settings.
class EngineStability : public ::testing::TestWithParam<int>
{
};

TEST_P(EngineStability, OutputStaysFiniteAndBoundedForEverySeed)
{
    constexpr int seedsPerShard = 40;
    const auto input = noiseWithImpulses(2, 3 * 22050, 99, 1.0f);
    for (int i = 0; i < seedsPerShard; ++i) {
        const int32_t seed = (GetParam() * seedsPerShard + i) * 27961 - 4194304;
        SCOPED_TRACE(seed);
        AudioPluginAudioProcessor processor;
        *processor.seedParameter = seed;
        setExtremes(processor);
        *processor.makeupGainDecibelsParameter = 24.0f;
        *processor.delaySecondsParameter = 0.01f;
        prepare(processor, 22050.0);
        const auto output = render(processor, input, 512);
        float peak = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int s = 0; s < output.getNumSamples(); ++s) {
                const float v = output.getSample(channel, s);
                ASSERT_TRUE(std::isfinite(v)) << "channel " << channel << " sample " << s;
                peak = std::max(peak, std::abs(v));
            }
        EXPECT_LT(peak, 1000.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, EngineStability, ::testing::Range(0, 8));

TEST(EngineProperties, ASeedChangeGlidesInsteadOfJumping)
{
    // A steady sine, then a new seed: the output's sample-to-sample steps
    // right after the change stay within what the signal itself takes.
    const int sampleRate = 44100;
    juce::AudioBuffer<float> input(2, 3 * sampleRate);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample(
                channel, i, 0.5f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(i) / sampleRate));

    const int32_t from = findSeed(everySectionOn);
    const int32_t to = findSeed(everySectionOn, from + 1);
    AudioPluginAudioProcessor processor;
    *processor.seedParameter = from;
    prepare(processor, sampleRate);

    juce::AudioBuffer<float> output(input);
    juce::MidiBuffer midi;
    const int change = 2 * sampleRate;
    for (int start = 0; start < input.getNumSamples(); start += 441) {
        if (start == change)
            *processor.seedParameter = to;
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), 2, start, 441);
        processor.processBlock(block, midi);
    }

    const auto largestStep = [&](int begin, int end) {
        float largest = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = begin + 1; i < end; ++i)
                largest = std::max(largest, std::abs(output.getSample(channel, i) - output.getSample(channel, i - 1)));
        return largest;
    };
    const float before = largestStep(change - sampleRate, change);
    const float across = largestStep(change - 1, change + 441);
    EXPECT_LE(across, 2.0f * before);
}

// Why the processor reports an infinite tail: with the pad where a seed's wet
// level for the main lines is 1, every line writes back exactly what it reads,
// so whatever the lines hold when the input stops sounds for good.
TEST(EngineProperties, MainLinesAtFullWetLevelHoldTheirSoundForGood)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    AudioPluginAudioProcessor processor;
    setExtremes(processor);
    *processor.delaySecondsParameter = 0.05f;
    prepare(processor, sampleRate, blockSize);

    // A tenth of a second of noise with the pad in the middle, then silence.
    const auto burst = noiseWithImpulses(2, static_cast<int>(sampleRate) / 10);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const auto peakOver = [&](double seconds) {
        float peak = 0.0f;
        for (int block = 0; block < static_cast<int>(seconds * sampleRate) / blockSize; ++block) {
            buffer.clear();
            processor.processBlock(buffer, midi);
            peak = std::max(peak, buffer.getMagnitude(0, blockSize));
        }
        return peak;
    };
    render(processor, burst, blockSize);

    // Seed 0 takes that wet level from one minus X: the pad moves to X = 0.
    const auto& configuration = ProcessorProbe(processor).configuration();
    ASSERT_TRUE(configuration.mainLinesOn);
    ASSERT_EQ(configuration.sourceIndex[10], 0);
    ASSERT_TRUE(configuration.sourceInverted[10]);
    *processor.xParameter = 0.0f;

    // After a second for the wet level to reach 1, a hundred round trips of
    // the lines lose less than 1 dB.
    peakOver(1.0);
    const float early = peakOver(1.0);
    peakOver(4.0);
    const float late = peakOver(1.0);
    EXPECT_GT(early, 0.001f);
    EXPECT_GT(late, early * 0.89f);
}

// Settings whose loops would carry the output far past full scale. A pitch
// loop that gains more than it loses (a pitch line fed from the mix passes
// the engine's resonances and comes back louder than it left) grows by up to
// 10 dB a second until it overflows; the taps' combs behind a low-pass at its
// highest resonance hold steady, but at +16 dBFS from input peaking at
// -10 dBFS; and a low-pass at resonance 15 alone lifts full-scale noise past
// +17.5 dBFS. Under continuous noise the limiter holds each: every sample
// finite and none, from the first on, above the limiter's output key; every
// peak from the fifth second on within +12 dBFS of input peaking at -10 dBFS
// (+18 dBFS of input peaking at 0 dBFS), and the last five seconds within
// 1 dB of the loudest five before them (a held drone wanders by about that
// much; a runaway gains 10 dB and more in five seconds).
TEST(EngineProperties, LoopsThatWouldPassABlastSettleBelowIt)
{
    enum class Hold { pitchLoop, tapLoops, output };
    struct Loud {
        int32_t seed;
        float x, y, warp, wet;
        float inputDecibels;
        Hold hold; // what the limiter must hold at some point
        double sampleRate;
    };
    const Loud cases[] = {
        { 51, 1.0f, 1.0f, 1.0f, 1.0f, -10.0f, Hold::pitchLoop, 48000.0 },  // taps a few samples long, integrating
        { 51, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, Hold::pitchLoop, 48000.0 },    // the same from input peaking at full scale
        { 439, 1.0f, 0.0f, 1.0f, 1.0f, -10.0f, Hold::pitchLoop, 48000.0 }, // the same kind at another seed
        { 421, 0.0f, 0.0f, 1.0f, 0.5f, -10.0f, Hold::pitchLoop, 48000.0 }, // crossed main lines, householder, half wet
        { 276, 0.0f, 0.0f, 1.0f, 1.0f, -10.0f, Hold::pitchLoop, 48000.0 }, // filter off, pitch speeds 2 and 1
        { 67, 0.0f, 0.0f, 0.0f, 1.0f, -10.0f, Hold::pitchLoop, 48000.0 },  // no warp: every tap on one comb
        { 467, 0.0f, 1.0f, 1.0f, 1.0f, -10.0f, Hold::tapLoops, 48000.0 },  // resonant low-pass into integrating taps
        { 467, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, Hold::tapLoops, 48000.0 },    // the same from input peaking at full scale
        { 253, 1.0f, 1.0f, 0.0f, 1.0f, -10.0f, Hold::tapLoops, 48000.0 },  // resonant low-pass into one comb
        { 64, 1.0f, 1.0f, 1.0f, 1.0f, -10.0f, Hold::tapLoops, 44100.0 },   // the same kind as 467, at 44.1 kHz
        { 34, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, Hold::output, 48000.0 },       // resonant low-pass, no loop at all
    };
    constexpr int blockSize = 480;
    constexpr int windows = 5;

    for (const auto& loud : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << loud.seed << " x " << loud.x << " y " << loud.y << " warp "
                                        << loud.warp << " wet " << loud.wet << " input " << loud.inputDecibels
                                        << " dBFS at " << loud.sampleRate << " Hz");
        AudioPluginAudioProcessor processor;
        *processor.seedParameter = loud.seed;
        setExtremes(processor);
        *processor.delayTimeWarpParameter = loud.warp;
        *processor.wetParameter = loud.wet;
        *processor.xParameter = loud.x;
        *processor.yParameter = loud.y;
        prepare(processor, loud.sampleRate, blockSize);

        const int window = static_cast<int>(5.0 * loud.sampleRate); // five seconds
        const auto noise = continuousNoise(2, window * windows, std::pow(10.0f, loud.inputDecibels / 20.0f));
        const ProcessorProbe probe(processor);
        bool held = false;
        const auto output = render(processor, noise, blockSize, [&] {
            const LoopLimiter& limiter = probe.loopLimiter();
            held = held
                || (loud.hold == Hold::pitchLoop      ? limiter.holdsPitchLoop()
                        : loud.hold == Hold::tapLoops ? limiter.holdsTapLoops()
                                                      : limiter.holdsOutput());
        });
        float windowPeak[windows] = {};
        for (int w = 0; w < windows; ++w)
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < window; ++i) {
                    const float v = output.getSample(channel, w * window + i);
                    ASSERT_TRUE(std::isfinite(v));
                    windowPeak[w] = std::max(windowPeak[w], std::abs(v));
                }

        ASSERT_EQ(probe.configuration().pitchFeedFromMix, loud.hold == Hold::pitchLoop ? 1.0f : 0.0f);
        EXPECT_TRUE(held) << "never passed the key";
        // The output hold scales the mix by exactly key / level; the blend
        // with the dry signal rounds by no more than a few steps.
        EXPECT_LE(*std::max_element(windowPeak, windowPeak + windows), LoopLimiter::outputKey * 1.00001f);
        const float bound = std::pow(10.0f, (loud.inputDecibels < -5.0f ? 12.0f : 18.0f) / 20.0f);
        EXPECT_LE(*std::max_element(windowPeak + 1, windowPeak + windows), bound);
        EXPECT_LE(windowPeak[windows - 1], 1.12f * *std::max_element(windowPeak + 1, windowPeak + windows - 1));
    }
}

// Only a pitch line fed from the mix closes a loop: a line fed from the input
// comes back untouched whatever the mix's level (held here at the taps' key,
// above the pitch loop's, so that only the pitch lines' return can change).
// Each case first plays the other case's seed, so the limiter must follow
// the seed that replaces it.
TEST(EngineProperties, LoopLimiterLeavesPitchLinesFedFromTheInputAlone)
{
    struct Case {
        int32_t seed;
        bool fedFromTheMix;
        int32_t seedBefore;
    };
    const Case cases[] = { { 78, false, 51 }, { 51, true, 78 } };
    const auto input = noiseWithImpulses(2, 48000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        AudioPluginAudioProcessor free, held;
        for (auto* processor : { &free, &held }) {
            *processor->seedParameter = c.seedBefore;
            setExtremes(*processor);
            prepare(*processor, 48000.0, 480);
            render(*processor, noiseWithImpulses(2, 4800), 480);
            *processor->seedParameter = c.seed;
        }

        const auto freeOut = render(free, input, 480);
        const auto heldOut
            = render(held, input, 480, [&] { ProcessorProbe(held).loopLimiter().level = LoopLimiter::tapKey; });
        ASSERT_EQ(ProcessorProbe(held).configuration().pitchFeedFromMix, c.fedFromTheMix ? 1.0f : 0.0f);
        EXPECT_EQ(firstDifference(freeOut, heldOut) == -1, ! c.fedFromTheMix);
    }
}
