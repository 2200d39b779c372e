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

// Settings whose pitch loop gains more than it loses: a pitch line fed from
// the mix passes the engine's resonances and comes back louder than it left,
// so left alone what the lines hold grows for good (at seed 8 about 5 dB per
// 10 s, at seed 51 about 80). However loud the burst that starts it, what the
// pitch lines hold stays within their ceiling, the output stays finite and
// it settles instead of growing.
TEST(EngineProperties, APitchLoopThatGainsMoreThanItLosesSettlesAtItsCeiling)
{
    struct Runaway {
        int32_t seed;
        float x, y, warp;
    };
    const Runaway runaways[] = { { 8, 0.0f, 1.0f, 0.0f }, { 51, 1.0f, 1.0f, 1.0f } };
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    constexpr int blocksPerSecond = 100;
    constexpr float pitchLineCeiling = 256.0f;

    for (const auto& runaway : runaways) {
        SCOPED_TRACE(runaway.seed);
        AudioPluginAudioProcessor processor;
        *processor.seedParameter = runaway.seed;
        setExtremes(processor);
        *processor.delaySecondsParameter = 2.0f;
        *processor.delayTimeWarpParameter = runaway.warp;
        *processor.xParameter = runaway.x;
        *processor.yParameter = runaway.y;
        prepare(processor, sampleRate, blockSize);
        const ProcessorProbe probe(processor);

        // A tenth of a second of noise at +100 dBFS, then six seconds of silence.
        const auto burst = noiseWithImpulses(2, static_cast<int>(sampleRate) / 10, 7, 1.0e5f);
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        float pitchLinePeak = 0.0f;
        float outputPeak[6] = {}; // per second after the burst
        for (int block = 0; block < 6 * blocksPerSecond + 10; ++block) {
            buffer.clear();
            const int start = block * blockSize;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize && start + i < burst.getNumSamples(); ++i)
                    buffer.setSample(channel, i, burst.getSample(channel, start + i));
            processor.processBlock(buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE(std::isfinite(buffer.getSample(channel, i))) << "sample " << start + i;
            if (block >= 10) {
                float& peak = outputPeak[(block - 10) / blocksPerSecond];
                peak = std::max({ peak, buffer.getMagnitude(0, 0, blockSize), buffer.getMagnitude(1, 0, blockSize) });
            }
            // A pitch line holds a second or more, so a look every quarter
            // second sees everything written into it.
            if (block % 25 == 0)
                for (int channel = 0; channel < 2; ++channel) {
                    const auto& line = probe.pitchLine(channel);
                    for (int slot = 0; slot < line.size; ++slot)
                        pitchLinePeak = std::max(pitchLinePeak, std::abs(line.data[slot]));
                }
        }

        const auto& configuration = probe.configuration();
        ASSERT_EQ(configuration.pitchOn, 1.0f);
        ASSERT_EQ(configuration.pitchFeedFromMix, 1.0f);
        EXPECT_EQ(pitchLinePeak, pitchLineCeiling);
        EXPECT_LE(outputPeak[5], outputPeak[1]);
    }
}
